#include "fonts/CharacterCollections.h"

#include <QFile>

#include <map>
#include <mutex>

namespace zelvane::fonts {

namespace {

const char* const kFolder = "/usr/share/poppler/cidToUnicode/";

// One hexadecimal value a line: the line's number is the CID.
std::vector<char32_t> readCollection(const QString& collection)
{
    std::vector<char32_t> values;
    for (const QChar c : collection) {
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-'))))
            return values;
    }
    QFile file(QString::fromLatin1(kFolder) + collection);
    if (collection.isEmpty() || file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return values;
    const QByteArray text = file.readAll();
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray value = line.trimmed();
        if (value.isEmpty())
            continue;
        bool ok = false;
        const uint unicode = value.left(8).toUInt(&ok, 16);
        values.push_back(ok && unicode <= 0x10FFFF ? char32_t(unicode) : 0);
    }
    return values;
}

}  // namespace

const std::vector<char32_t>& characterCollectionUnicode(const QString& collection)
{
    static std::mutex lock;
    // Kept to the end, its entries where they were first put.
    static auto* const read = new std::map<QString, std::vector<char32_t>>();
    const std::lock_guard<std::mutex> locker(lock);
    auto found = read->find(collection);
    if (found == read->end())
        found = read->emplace(collection, readCollection(collection)).first;
    return found->second;
}

}  // namespace zelvane::fonts
