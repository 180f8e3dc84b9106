#include "fonts/FontLookup.h"

#include "fonts/FontDatabaseCalls.h"
#include "fonts/FontMemo.h"
#include "fonts/FontSubstitutions.h"
#include "fonts/SfntReader.h"

#include <QGuiApplication>
#include <QHash>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace zelvane::fonts {

bool hasFontSupport()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QPaintDevice* pointDevice()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

namespace {

// The resolution Qt sizes fonts by when no paint device is given.
int defaultFontDpi()
{
    static const int dpi = [] {
        QFont probe;
        probe.setPointSizeF(72);
        const int pixels = QFontInfo(probe).pixelSize();
        return pixels > 0 ? pixels : 96;
    }();
    return dpi;
}

}  // namespace

QFont layoutFont(const QFont& font, double kern)
{
    return FontMemo::remembered(&FontMemo::layoutFonts, std::pair(font, kern), [&] {
        QFont copy = font;
        copy.setPointSizeF(std::max(font.pointSizeF(), 0.01) * 72.0 / defaultFontDpi());
        copy.setLetterSpacing(QFont::AbsoluteSpacing, kern);
        return copy;
    });
}

QRawFont rawFontOf(const QFont& font)
{
    return FontMemo::remembered(&FontMemo::rawFonts, font, [&] { return QRawFont::fromFont(font); });
}

namespace {

// The font's primary face as Qt gives it without a device, at 12 points:
// the face of its first family, when that family is installed and its faces
// are smoothly scalable, so that Qt picks that face for the font whatever
// its size. Sized with QRawFont::setPixelSize, it stands for the face at any
// size, so that what is read of it is not matched and loaded anew for each
// size and each list of fallback families a document's lines are set in.
// Nothing when the first family is missing or has faces of fixed sizes.
std::optional<QRawFont> scalablePrimaryFace(const QFont& font)
{
    const QString first = font.families().value(0, font.family());
    if (first.isEmpty()) {
        return std::nullopt;
    }
    QFont primary = font;
    primary.setFamilies({first});
    primary.setPointSizeF(12);
    const QRawFont face = rawFontOf(primary);
    if (!face.isValid() || face.familyName().compare(withoutFoundry(first), Qt::CaseInsensitive) != 0
        || !fontDatabase::isSmoothlyScalable(face.familyName(), face.styleName())) {
        return std::nullopt;
    }
    return face;
}

// The pixels Qt sizes the face of a font given in points to at `dpi`: the
// size in pixels rounded to a hundredth, then to a whole pixel. 0 for a
// font given in pixels.
int wholePixels(const QFont& font, int dpi)
{
    if (font.pixelSize() > 0 || !(font.pointSizeF() > 0)) {
        return 0;
    }
    return qRound(std::floor(((font.pointSizeF() * dpi) / 72) * 100 + 0.5) / 100);
}

// The font's primary face as QFontMetricsF(font, pointDevice()) measures
// it: at a whole number of pixels at 72 dots per inch; nothing when that
// face cannot be had so.
std::optional<QRawFont> primaryFaceAtPoints(const QFont& font)
{
    if (const int pixels = wholePixels(font, 72); pixels >= 1) {
        if (std::optional<QRawFont> face = scalablePrimaryFace(font)) {
            face->setPixelSize(pixels);
            if (face->isValid()) {
                return face;
            }
        }
    }
    return std::nullopt;
}

// The cap height Qt gives for the font at 72 dots per inch, as
// QFontMetricsF(font, pointDevice()) does.
double faceCapHeight(const QFont& font)
{
    const std::optional<QRawFont> face = primaryFaceAtPoints(font);
    return face ? face->capHeight() : QFontMetricsF(font, pointDevice()).capHeight();
}

// As faceCapHeight, the ascent.
double faceAscent(const QFont& font)
{
    const std::optional<QRawFont> face = primaryFaceAtPoints(font);
    return face ? face->ascent() : QFontMetricsF(font, pointDevice()).ascent();
}

double measuredCapHeight(const QFont& font)
{
    if (const double capHeight = faceCapHeight(font); capHeight > 0) {
        return capHeight;
    }
    // The primary face as laid out without a device.
    const QFont layout = layoutFont(font, 0);
    std::optional<QRawFont> raw;
    if (const int pixels = wholePixels(layout, defaultFontDpi()); pixels >= 1) {
        raw = scalablePrimaryFace(font);
        if (raw) {
            raw->setPixelSize(pixels);
        }
    }
    if (!raw) {
        raw = rawFontOf(layout);
    }
    if (raw->isValid()) {
        for (const QChar letter : QStringLiteral("HIETFLNKMUVWXZBDPR")) {
            const QList<quint32> glyphs = raw->glyphIndexesForString(QString(letter));
            if (glyphs.size() != 1 || glyphs.front() == 0) {
                continue;
            }
            const QRectF ink = raw->pathForGlyph(glyphs.front()).boundingRect();
            if (ink.height() > 0 && ink.top() < 0) {
                return -ink.top();
            }
        }
    }
    return 0.7 * faceAscent(font);
}

}  // namespace

double capHeightOf(const QFont& font)
{
    return FontMemo::remembered(&FontMemo::capHeights, font, [&] { return measuredCapHeight(font); });
}

double ascentOf(const QFont& font)
{
    return faceAscent(font);
}

QFont makeFont(const QStringList& families, double size, bool bold, bool italic)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(size > 0 ? size : 1);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont faceFont(const QString& family, const QString& styleName, double size)
{
    QFont font = makeFont({family}, size, false, false);
    if (!styleName.isEmpty())
        font.setStyleName(styleName);
    return font;
}

QString withoutFoundry(const QString& family)
{
    const qsizetype bracket = family.indexOf(QLatin1String(" ["));
    return bracket > 0 ? family.left(bracket) : family;
}

namespace {

// Family names without blanks, punctuation or a foundry suffix, lower-cased.
QString compactName(const QString& name)
{
    QString out;
    for (const QChar c : withoutFoundry(name)) {
        if (c.isLetterOrNumber())
            out.append(c.toLower());
    }
    return out;
}

struct FaceIndex {
    std::mutex mutex;
    QHash<QString, InstalledFace> facesByPostScriptName;
    QSet<QString> indexedFamilies;
    // Each family's compact name, worked out once: every lookup goes
    // through all installed families.
    QHash<QString, QString> compactFamilies;
    // The PostScript name of each family's style as Qt loads it, kept
    // while no font joins a family of the same name.
    QHash<QString, QHash<QString, QString>> namesByStyle;
};

FaceIndex& faceIndex()
{
    static FaceIndex index;
    return index;
}

}  // namespace

std::optional<InstalledFace> findFaceByPostScriptName(const QString& postScriptName)
{
    if (!hasFontSupport() || postScriptName.trimmed().isEmpty())
        return std::nullopt;
    const QString key = postScriptName.toLower();
    const QString compact = compactName(postScriptName);
    FaceIndex& index = faceIndex();
    const std::lock_guard<std::mutex> locker(index.mutex);
    for (const QString& family : fontDatabase::families()) {
        auto known = index.compactFamilies.constFind(family);
        if (known == index.compactFamilies.constEnd())
            known = index.compactFamilies.insert(family, compactName(family));
        const QString& familyKey = *known;
        if (familyKey.isEmpty() || !compact.startsWith(familyKey) || index.indexedFamilies.contains(family))
            continue;
        index.indexedFamilies.insert(family);
        QHash<QString, QString>& names = index.namesByStyle[family];
        for (const QString& style : fontDatabase::styles(family)) {
            auto named = names.constFind(style);
            if (named == names.constEnd())
                named = names.insert(style, postScriptNameOf(QRawFont::fromFont(faceFont(family, style, 12))));
            const QString& name = *named;
            if (!name.isEmpty() && !index.facesByPostScriptName.contains(name.toLower()))
                index.facesByPostScriptName.insert(name.toLower(), {family, style});
        }
    }
    const auto found = index.facesByPostScriptName.constFind(key);
    if (found == index.facesByPostScriptName.constEnd())
        return std::nullopt;
    return *found;
}

void forgetInstalledFaces()
{
    FaceIndex& index = faceIndex();
    const std::lock_guard<std::mutex> locker(index.mutex);
    index.facesByPostScriptName.clear();
    index.indexedFamilies.clear();
    index.namesByStyle.clear();
}

void forgetInstalledFaces(const QStringList& joinedFamilies)
{
    QSet<QString> joined;
    for (const QString& family : joinedFamilies)
        joined.insert(compactName(family));
    FaceIndex& index = faceIndex();
    const std::lock_guard<std::mutex> locker(index.mutex);
    index.facesByPostScriptName.clear();
    index.indexedFamilies.clear();
    for (auto family = index.namesByStyle.begin(); family != index.namesByStyle.end();) {
        if (joined.contains(compactName(family.key())))
            family = index.namesByStyle.erase(family);
        else
            ++family;
    }
}

std::optional<QString> installedFamily(const QString& family)
{
    if (!hasFontSupport())
        return std::nullopt;
    const QStringList installed = fontDatabase::families();
    for (const QString& candidate : substituteFamilies(family)) {
        const QString wanted = compactName(candidate);
        if (wanted.isEmpty())
            continue;
        // Families installed by several foundries are listed as "Name [foundry]";
        // the plain name lets Qt choose among them.
        for (const QString& listed : installed) {
            const QString name = withoutFoundry(listed);
            if (name.compare(candidate, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    return std::nullopt;
}

namespace {

// The installed families among `families`, in the same order.
QStringList installedAmong(const QStringList& families)
{
    if (!hasFontSupport())
        return {};
    QSet<QString> installed;
    for (const QString& listed : fontDatabase::families())
        installed.insert(withoutFoundry(listed).toLower());
    QStringList found;
    for (const QString& family : families) {
        if (installed.contains(family.toLower()))
            found.append(family);
    }
    return found;
}

}  // namespace

QStringList offeredTextFamilies()
{
    static const QStringList kOffered{
        QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"), QStringLiteral("Liberation Mono"),
        QStringLiteral("Nimbus Sans"),     QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("Nimbus Roman"),
        QStringLiteral("Nimbus Mono PS"),  QStringLiteral("URW Gothic"),       QStringLiteral("URW Bookman"),
        QStringLiteral("C059"),            QStringLiteral("P052"),             QStringLiteral("DejaVu Sans"),
        QStringLiteral("DejaVu Serif"),    QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans"),
        QStringLiteral("Noto Serif"),      QStringLiteral("Noto Sans Mono"),   QStringLiteral("Noto Mono"),
    };
    return installedAmong(kOffered);
}

QString defaultTextFamily()
{
    const QStringList sans = installedAmong({QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                             QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
    return sans.isEmpty() ? QStringLiteral("Liberation Sans") : sans.first();
}

bool familyHasFace(const QString& family, bool bold, bool italic)
{
    for (const QString& style : fontDatabase::styles(family)) {
        const bool styleBold = fontDatabase::weight(family, style) >= QFont::DemiBold;
        const bool styleItalic = fontDatabase::italic(family, style);
        if (styleBold == bold && styleItalic == italic)
            return true;
    }
    return false;
}

QString postScriptNameOf(const QRawFont& font)
{
    if (!font.isValid())
        return {};
    const QByteArray table = font.fontTable("name");
    const truetype::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(table.constData()),
                                   std::size_t(table.size()));
    return QString::fromStdString(truetype::nameTableString(bytes, 6));
}

QString postScriptNameOf(const QFont& font)
{
    if (!hasFontSupport())
        return {};
    return FontMemo::remembered(&FontMemo::postScriptNames, font, [&] {
        if (const std::optional<QRawFont> face = scalablePrimaryFace(font)) {
            return postScriptNameOf(*face);
        }
        return postScriptNameOf(rawFontOf(font));
    });
}

bool hasCharacters(const QRawFont& face, const QString& text)
{
    if (!face.isValid() || text.isEmpty())
        return false;
    const QList<quint32> glyphs = face.glyphIndexesForString(text);
    if (glyphs.isEmpty())
        return false;
    for (quint32 glyph : glyphs) {
        if (glyph == 0)
            return false;
    }
    return true;
}

namespace {

// Where the TrueType program keeps each glyph's outline, read from its
// 'loca' table; nothing for other programs or unreadable tables.
class GlyphLocations {
public:
    explicit GlyphLocations(const QRawFont& face)
    {
        const QByteArray head = face.fontTable("head");
        m_loca = face.fontTable("loca");
        m_glyfSize = face.fontTable("glyf").size();
        if (head.size() < 54 || m_loca.isEmpty())
            m_loca.clear();
        else
            m_width = (uchar(head[50]) != 0 || uchar(head[51]) != 0) ? 4 : 2;
    }

    enum class Stretch { unknown, empty, inside, outside };

    Stretch of(quint32 glyph) const
    {
        if (m_loca.isEmpty() || qsizetype(glyph + 2) * m_width > m_loca.size())
            return Stretch::unknown;
        const quint64 start = offset(glyph);
        const quint64 end = offset(glyph + 1);
        if (start > quint64(m_glyfSize) || end > quint64(m_glyfSize))
            return Stretch::outside;
        return end <= start ? Stretch::empty : Stretch::inside;
    }

private:
    quint64 offset(quint32 glyph) const
    {
        const auto* at = reinterpret_cast<const uchar*>(m_loca.constData()) + qsizetype(glyph) * m_width;
        return m_width == 4 ? (quint64(at[0]) << 24 | quint64(at[1]) << 16 | quint64(at[2]) << 8 | at[3])
                            : (quint64(at[0]) << 8 | at[1]) * 2;
    }

    QByteArray m_loca;
    qsizetype m_glyfSize = 0;
    qsizetype m_width = 2;
};

bool showsInk(QChar c)
{
    return c.isPrint() && !c.isSpace() && c.category() != QChar::Other_Format;
}


// The program's own outlines, read unscaled and unhinted by FreeType: a
// glyph whose outline has contours is drawn whatever its size. Nothing is
// told of glyphs FreeType cannot load unscaled or that have no contours.
class ProgramOutlines {
public:
    explicit ProgramOutlines(const QByteArray& program)
    {
        if (program.isEmpty() || FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(program.constData()),
                               FT_Long(program.size()), 0, &m_face)
            != 0)
            m_face = nullptr;
    }
    ~ProgramOutlines()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    ProgramOutlines(const ProgramOutlines&) = delete;
    ProgramOutlines& operator=(const ProgramOutlines&) = delete;

    bool hasContours(quint32 glyph) const
    {
        if (!m_face || FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            return false;
        const FT_GlyphSlot slot = m_face->glyph;
        return slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0
            && slot->outline.n_points > 0;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// A glyph the unscaled reading finds contours in is drawn; the others are
// drawn at the face's size, as a path and failing that as a picture.
bool drawsGlyphsAt(const QRawFont& face, const QString& characters, const ProgramOutlines* outlines)
{
    if (!face.isValid())
        return false;
    QString inked;
    for (const QChar c : characters) {
        if (showsInk(c))
            inked.append(c);
    }
    if (inked.isEmpty())
        return true;
    const GlyphLocations locations(face);
    QSet<quint32> asked;
    for (const quint32 glyph : face.glyphIndexesForString(inked)) {
        if (glyph == 0 || asked.contains(glyph))
            continue;
        if (asked.size() >= 512)
            break;
        asked.insert(glyph);
        switch (locations.of(glyph)) {
        case GlyphLocations::Stretch::empty:
            continue;
        case GlyphLocations::Stretch::outside:
            return false;
        case GlyphLocations::Stretch::inside:
        case GlyphLocations::Stretch::unknown:
            break;
        }
        if (outlines && outlines->hasContours(glyph))
            continue;
        if (!face.pathForGlyph(glyph).isEmpty())
            continue;
        const QImage picture = face.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
        bool any = false;
        for (int y = 0; y < picture.height() && !any; ++y) {
            const uchar* row = picture.constScanLine(y);
            for (qsizetype x = 0; x < picture.bytesPerLine() && !any; ++x)
                any = row[x] != 0;
        }
        if (!any)
            return false;
    }
    return true;
}

}  // namespace

bool drawsGlyphsOf(const QRawFont& face, const QString& characters)
{
    return drawsGlyphsAt(face, characters, nullptr);
}

bool drawsGlyphsOf(const QRawFont& face, const QString& characters, const QByteArray& program)
{
    if (!face.isValid())
        return false;
    // TrueType programs are read at the face's size, their 'loca' table
    // telling first which outlines lie within the program.
    if (!face.fontTable("loca").isEmpty())
        return drawsGlyphsAt(face, characters, nullptr);
    const ProgramOutlines outlines(program);
    return drawsGlyphsAt(face, characters, &outlines);
}

QSet<QByteArray> glyphNamesWithoutCharacter(const QByteArray& program)
{
    QSet<QByteArray> names;
    FT_Library library = nullptr;
    if (program.isEmpty() || FT_Init_FreeType(&library) != 0)
        return names;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.constData()), FT_Long(program.size()), 0,
                           &face)
        == 0) {
        if (FT_HAS_GLYPH_NAMES(face)) {
            // FreeType makes no Unicode map of a program none of whose
            // names gives a character.
            QSet<FT_UInt> reached;
            FT_UInt glyph = 0;
            if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
                for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
                     code = FT_Get_Next_Char(face, code, &glyph))
                    reached.insert(glyph);
            }
            char name[128];
            for (FT_Long g = 1; g < face->num_glyphs && g < 65536; ++g) {
                if (reached.contains(FT_UInt(g)) || FT_Get_Glyph_Name(face, FT_UInt(g), name, sizeof name) != 0)
                    continue;
                const QByteArray text(name);
                if (!text.isEmpty() && text != ".notdef")
                    names.insert(text);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return names;
}

}  // namespace zelvane::fonts
