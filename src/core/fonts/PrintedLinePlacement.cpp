#include "fonts/PrintedLinePlacement.h"

#include <algorithm>
#include <cmath>

namespace zelvane::PDFCodec {

namespace {

struct Word {
    qsizetype start = 0;
    qsizetype end = 0;
};

QList<Word> wordsOf(const QString& text)
{
    QList<Word> words;
    // At most one word in two units: the list is made once.
    words.reserve(text.size() / 2 + 1);
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size())
            break;
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace())
            ++i;
        words.append({start, i});
    }
    return words;
}

QStringView wordText(const QString& text, const Word& word)
{
    return QStringView(text).mid(word.start, word.end - word.start);
}

double at(const QList<double>& list, qsizetype index)
{
    return index >= 0 && index < list.size() ? list[index] : 0.0;
}

}  // namespace

QList<double> printedShifts(const PrintedLine& printed, const QList<double>& naturalPrinted, const QString& edited,
                            const QList<double>& naturalEdited)
{
    QList<double> shifts(edited.size(), 0.0);
    const QList<Word> was = wordsOf(printed.text);
    const QList<Word> is = wordsOf(edited);
    const qsizetype common = std::min(was.size(), is.size());
    qsizetype prefix = 0;
    while (prefix < common && wordText(printed.text, was[prefix]) == wordText(edited, is[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix
           && wordText(printed.text, was[was.size() - 1 - suffix]) == wordText(edited, is[is.size() - 1 - suffix]))
        ++suffix;
    if (prefix + suffix == 0)
        return shifts;

    // What the print added to every word space (justification): the mean
    // over neighbouring printed words of their printed minus their plain distance.
    double spaceExtra = 0;
    int pairs = 0;
    for (qsizetype w = 0; w + 1 < was.size(); ++w) {
        const double from = printed.x.value(was[w].start, std::nan(""));
        const double to = printed.x.value(was[w + 1].start, std::nan(""));
        if (std::isfinite(from) && std::isfinite(to)) {
            spaceExtra += (to - from) - (at(naturalPrinted, was[w + 1].start) - at(naturalPrinted, was[w].start));
            ++pairs;
        }
    }
    spaceExtra = pairs > 0 ? spaceExtra / pairs : 0.0;

    // The changed stretch runs from the end of the last kept word before it
    // to the start of the first kept word after it.
    const qsizetype keptEndWas = prefix > 0 ? was[prefix - 1].end : 0;
    const qsizetype keptEndIs = prefix > 0 ? is[prefix - 1].end : 0;
    const qsizetype resumeWas = suffix > 0 ? was[was.size() - suffix].start : printed.text.size();
    const qsizetype resumeIs = suffix > 0 ? is[is.size() - suffix].start : edited.size();
    const auto setWidth = [&](const QString& text, const QList<double>& natural, qsizetype from, qsizetype to) {
        int gaps = 0;
        for (qsizetype i = from; i < to; ++i) {
            if (text[i].isSpace() && (i == from || !text[i - 1].isSpace()))
                ++gaps;
        }
        return at(natural, to) - at(natural, from) + spaceExtra * gaps;
    };
    // The kept words after the change move by what the change added to the
    // width of that stretch.
    const double delta = setWidth(edited, naturalEdited, keptEndIs, resumeIs)
                         - setWidth(printed.text, naturalPrinted, keptEndWas, resumeWas);

    double carry = 0;
    qsizetype word = 0;
    for (qsizetype i = 0; i < edited.size(); ++i) {
        while (word < is.size() && is[word].end <= i)
            ++word;
        const bool inWord = word < is.size() && is[word].start <= i;
        if (inWord && (word < prefix || word >= is.size() - suffix)) {
            const bool before = word < prefix;
            const qsizetype wasWord = before ? word : word - (is.size() - was.size());
            const qsizetype j = was[wasWord].start + (i - is[word].start);
            const double x = j < printed.x.size() ? printed.x[j] : std::nan("");
            if (std::isfinite(x))
                carry = x + (before ? 0.0 : delta) - at(naturalEdited, i);
        } else if (edited[i].isSpace() && i >= keptEndIs && i < resumeIs && (i == 0 || !edited[i - 1].isSpace())) {
            // A word space of the changed stretch, as wide as the print's.
            carry += spaceExtra;
        }
        shifts[i] = carry;
    }

    // A word the print set in another face than the one drawing the line
    // (it lends only where it starts) is drawn wider or narrower than it
    // was printed, and the next word's printed start may then lie under
    // it; so may the changed words' flow, when the print's spaces are
    // measured across two faces. No word comes closer to the one before it
    // than the face's own space between them (half of it over a scan, whose
    // word places are where the ink starts and whose face only resembles
    // the print's); what a word is moved on by, the rest of the line
    // follows. A kept word after a word printed letter by letter in the
    // line's own face (or a word of one letter) keeps the print's gap,
    // whatever it is.
    const auto printedWord = [&](qsizetype w) -> qsizetype {
        if (w < prefix)
            return w;
        if (w >= is.size() - suffix)
            return w - (is.size() - was.size());
        return -1;
    };
    const auto lastBase = [](const QString& text, const Word& word) {
        qsizetype last = word.end - 1;
        while (last > word.start && (text[last].isMark() || text[last].isLowSurrogate()))
            --last;
        return last;
    };
    const auto placedLetterByLetter = [&](qsizetype w) {
        const qsizetype p = printedWord(w);
        if (p < 0)
            return false;
        const qsizetype last = lastBase(printed.text, was[p]);
        return std::isfinite(printed.x.value(last, std::nan("")));
    };
    const double spaceShare = printed.inkStarts ? 0.5 : 1.0;
    double push = 0;
    for (qsizetype w = 1; w < is.size(); ++w) {
        const Word& before = is[w - 1];
        const Word& word = is[w];
        for (qsizetype i = before.end; i < word.start; ++i)
            shifts[i] += push;
        if (printedWord(w) < 0 || !placedLetterByLetter(w - 1)) {
            // The word ends where its last character does: a mark printed
            // apart from its letter moves no part of it.
            const double end = at(naturalEdited, before.end) + shifts[lastBase(edited, before)];
            const double space = spaceShare * (at(naturalEdited, word.start) - at(naturalEdited, before.end));
            const double start = at(naturalEdited, word.start) + shifts[word.start] + push;
            if (start < end + space)
                push += end + space - start;
        }
        for (qsizetype i = word.start; i < word.end; ++i)
            shifts[i] += push;
    }
    for (qsizetype i = is.isEmpty() ? edited.size() : is.back().end; i < edited.size(); ++i)
        shifts[i] += push;
    return shifts;
}

}  // namespace zelvane::PDFCodec
