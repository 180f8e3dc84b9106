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

namespace {

// How a kept word follows its print, in the face drawing the line.
enum class WordFit {
    letters,  // each letter at its printed place
    scaled,   // each letter at its printed place, drawn as narrow or wide as printed
    spaced,   // each letter at its printed place, the print's letter spacing apart
    start,    // only where the word starts: the face draws it otherwise than the print
};

// Where the print's box of unit `j` ends: its own box when known, else (a
// letter placed in the line's own face) its place and its plain advance.
double printedEnd(const PrintedLine& printed, const QList<double>& naturalPrinted, qsizetype j)
{
    const double right = printed.right.value(j, std::nan(""));
    if (std::isfinite(right))
        return right;
    const double x = printed.x.value(j, std::nan(""));
    return std::isfinite(x) ? x + at(naturalPrinted, j + 1) - at(naturalPrinted, j) : std::nan("");
}

// The last unit of a word that is no mark and no second half of a pair.
qsizetype lastBase(const QString& text, const Word& word)
{
    qsizetype last = word.end - 1;
    while (last > word.start && (text[last].isMark() || text[last].isLowSurrogate()))
        --last;
    return last;
}

// How printed word `word` is drawn, and its scale when scaled (its letter
// spacing when spaced). A word whose letters the print placed one by one
// but which the face sets narrower or wider than printed by more than a
// tenth: scaled when every letter is so by about the same share (a
// horizontal scaling of the print), spaced when every letter is so by about
// the same length (a letter spacing), else drawn from its start only
// (another face than the print's).
std::pair<WordFit, double> fitOf(const PrintedLine& printed, const QList<double>& naturalPrinted, const Word& word,
                                 const QList<bool>& ownFace)
{
    const qsizetype last = lastBase(printed.text, word);
    const double first = printed.x.value(word.start, std::nan(""));
    if (!std::isfinite(printed.x.value(last, std::nan(""))) || !std::isfinite(first))
        return {last == word.start ? WordFit::letters : WordFit::start, 1.0};
    if (printed.inkStarts || !std::isfinite(printed.right.value(last, std::nan(""))))
        return {WordFit::letters, 1.0};
    const double plain = at(naturalPrinted, last + 1) - at(naturalPrinted, word.start);
    const double set = printed.right[last] - first;
    if (!(plain > 0) || !(set > 0))
        return {WordFit::letters, 1.0};
    const double ratio = set / plain;
    if (std::abs(ratio - 1) <= 0.1)
        return {WordFit::letters, 1.0};
    // Each letter's printed advance against its plain one: kerning may move
    // a letter or two.
    int alike = 0;
    int letters = 0;
    QList<double> extras;
    double advances = 0;
    for (qsizetype j = word.start; j <= last; ++j) {
        const double x = printed.x.value(j, std::nan(""));
        const double end = printedEnd(printed, naturalPrinted, j);
        const double advance = at(naturalPrinted, j + 1) - at(naturalPrinted, j);
        if (!std::isfinite(x) || !std::isfinite(end) || !(advance > 0))
            continue;
        ++letters;
        if (std::abs((end - x) / advance - ratio) <= 0.06)
            ++alike;
        // The reader ends a word's last box at its glyph, without the spacing after it.
        if (j < last) {
            extras.append(end - x - advance);
            advances += advance;
        }
    }
    const bool inFace = ownFace.isEmpty()
                        || std::all_of(ownFace.begin() + std::min(word.start, ownFace.size()),
                                       ownFace.begin() + std::min(word.end, ownFace.size()), [](bool own) { return own; });
    if (inFace && letters >= 2 && 4 * alike >= 3 * letters)
        return {WordFit::scaled, ratio};
    if (inFace && !extras.isEmpty()) {
        std::sort(extras.begin(), extras.end());
        const double spacing = extras[extras.size() / 2];
        const double tolerance = 0.06 * advances / double(extras.size());
        if (std::abs(spacing) > tolerance
            && std::all_of(extras.begin(), extras.end(),
                           [&](double extra) { return std::abs(extra - spacing) <= tolerance; }))
            return {WordFit::spaced, spacing};
    }
    return {WordFit::start, 1.0};
}

}  // namespace

QList<double> printedShifts(const PrintedLine& printed, const QList<double>& naturalPrinted, const QString& edited,
                            const QList<double>& naturalEdited)
{
    return printedPlacement(printed, naturalPrinted, edited, naturalEdited).shifts;
}

PrintedPlacement printedPlacement(const PrintedLine& printed, const QList<double>& naturalPrinted,
                                  const QString& edited, const QList<double>& naturalEdited, const QList<bool>& ownFace)
{
    PrintedPlacement placement{QList<double>(edited.size(), 0.0), QList<double>(edited.size(), 1.0)};
    QList<double>& shifts = placement.shifts;
    QList<double>& scales = placement.scales;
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
        return placement;

    // The print's gap before each of its words (NaN when unknown), from the
    // end of the box of the last letter of the word before it.
    QList<double> printedGap(was.size(), std::nan(""));
    for (qsizetype w = 1; w < was.size(); ++w)
        printedGap[w] = printed.x.value(was[w].start, std::nan(""))
                        - printedEnd(printed, naturalPrinted, lastBase(printed.text, was[w - 1]));
    // The line's word space: the middle one of its known gaps.
    double lineGap = std::nan("");
    {
        QList<double> known;
        for (const double gap : printedGap) {
            if (std::isfinite(gap) && gap > 0)
                known.append(gap);
        }
        if (!known.isEmpty() && !printed.inkStarts) {
            std::sort(known.begin(), known.end());
            lineGap = known[known.size() / 2];
        }
    }

    // The changed stretch runs from the end of the last kept word before it
    // to the start of the first kept word after it.
    const qsizetype keptEndWas = prefix > 0 ? was[prefix - 1].end : 0;
    const qsizetype keptEndIs = prefix > 0 ? is[prefix - 1].end : 0;
    const qsizetype resumeWas = suffix > 0 ? was[was.size() - suffix].start : printed.text.size();
    const qsizetype resumeIs = suffix > 0 ? is[is.size() - suffix].start : edited.size();
    const auto printedWord = [&](qsizetype w) -> qsizetype {
        if (w < prefix)
            return w;
        if (w >= is.size() - suffix)
            return w - (is.size() - was.size());
        return -1;
    };
    // The gap the print gives before word `w` of the edited line: its own
    // between two kept words it printed side by side; where the change
    // starts and ends, the one it had there; elsewhere its word space.
    const auto printedGapBefore = [&](qsizetype w) {
        const qsizetype p = printedWord(w);
        double own = std::nan("");
        if (p > 0 && printedWord(w - 1) == p - 1)
            own = printedGap[p];
        else if (w == prefix && prefix > 0 && prefix < was.size())
            own = printedGap[prefix];
        else if (w == is.size() - suffix && suffix > 0 && w > 0)
            own = printedGap[was.size() - suffix];
        return std::isfinite(own) && own > 0 ? own : lineGap;
    };

    // Without the print's gaps known, what it added to every word space
    // (justification): the mean over neighbouring printed words of their
    // printed minus their plain distance.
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
    const auto setWidth = [&](const QString& text, const QList<double>& natural, qsizetype from, qsizetype to) {
        double width = at(natural, to) - at(natural, from);
        for (qsizetype i = from; i < to; ++i) {
            if (text[i].isSpace() && (i == from || !text[i - 1].isSpace()))
                width += spaceExtra;
        }
        return width;
    };
    // The kept words after the change move by what the change added to the
    // width of that stretch: with the print's gaps known, so that the first
    // of them follows the changed words by the print's gap there.
    double delta = setWidth(edited, naturalEdited, keptEndIs, resumeIs)
                   - setWidth(printed.text, naturalPrinted, keptEndWas, resumeWas);
    const bool gapsKnown = std::isfinite(lineGap);

    QList<std::pair<WordFit, double>> fits(is.size(), {WordFit::letters, 1.0});
    for (qsizetype w = 0; w < is.size(); ++w) {
        if (const qsizetype p = printedWord(w); p >= 0)
            fits[w] = fitOf(printed, naturalPrinted, was[p], ownFace);
    }

    // The changed words are set as narrow or wide as the kept word beside
    // them was printed, when the print scaled it, and with its letter
    // spacing, when the print spaced its letters.
    double changedScale = 1;
    if (prefix > 0 && fits[prefix - 1].first == WordFit::scaled)
        changedScale = fits[prefix - 1].second;
    else if (suffix > 0 && fits[is.size() - suffix].first == WordFit::scaled)
        changedScale = fits[is.size() - suffix].second;
    double changedSpacing = 0;
    if (prefix > 0 && fits[prefix - 1].first == WordFit::spaced)
        changedSpacing = fits[prefix - 1].second;
    else if (suffix > 0 && fits[is.size() - suffix].first == WordFit::spaced)
        changedSpacing = fits[is.size() - suffix].second;
    // The letter spacing of the units of the changed stretch before unit i.
    QList<double> spacedBefore(edited.size() + 1, 0.0);
    for (qsizetype i = keptEndIs; changedSpacing != 0 && i < resumeIs && i < edited.size(); ++i)
        spacedBefore[i + 1] = spacedBefore[i]
                              + (edited[i].isMark() || edited[i].isLowSurrogate() ? 0.0 : changedSpacing);
    const auto changedShift = [&](qsizetype i, double carried) {
        return carried + (at(naturalEdited, i) - at(naturalEdited, keptEndIs)) * (changedScale - 1)
               + spacedBefore[i];
    };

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
            if (gapsKnown && i == resumeIs && suffix > 0) {
                const double resume = printed.x.value(j, std::nan(""));
                if (std::isfinite(resume))
                    delta = at(naturalEdited, i) + changedShift(i, carry) - resume;
            }
            const auto [fit, scale] = fits[word];
            const double x = fit == WordFit::start && i > is[word].start ? std::nan("")
                             : j < printed.x.size()                       ? printed.x[j]
                                                                          : std::nan("");
            if (std::isfinite(x))
                carry = x + (before ? 0.0 : delta) - at(naturalEdited, i);
            scales[i] = fit == WordFit::scaled ? scale : 1.0;
        } else if (i >= keptEndIs && i < resumeIs) {
            // A word space of the changed stretch, as wide as the print's.
            if (edited[i].isSpace() && (i == 0 || !edited[i - 1].isSpace())) {
                if (gapsKnown && word < is.size())
                    carry += printedGapBefore(word)
                             - (at(naturalEdited, is[word].start) - at(naturalEdited, i)) * changedScale;
                else if (!gapsKnown)
                    carry += spaceExtra;
            }
            shifts[i] = changedShift(i, carry);
            scales[i] = changedScale;
            continue;
        }
        shifts[i] = carry;
    }

    // A word drawn in the line's face where the print set it in another
    // (it lends only where it starts), or in a face other than the print's,
    // is drawn wider or narrower than it was printed: the next word's
    // printed start may then lie under it, or far after it. So may the
    // changed words' flow, when the print's spaces are measured across two
    // faces. No gap between two words grows past the print's (its gap
    // between those words, or its word space beside a changed word), and
    // none shrinks below the face's own space between them or that gap,
    // whichever is smaller (half the face's space over a scan, whose word
    // places are where the ink starts and whose face only resembles the
    // print's); what a word is moved by, the rest of the line follows.
    const double spaceShare = printed.inkStarts ? 0.5 : 1.0;
    double push = 0;
    for (qsizetype w = 1; w < is.size(); ++w) {
        const Word& before = is[w - 1];
        const Word& current = is[w];
        for (qsizetype i = before.end; i < current.start; ++i)
            shifts[i] += push;
        // The word ends where its last character does: a mark printed
        // apart from its letter moves no part of it.
        const qsizetype last = lastBase(edited, before);
        const double lastAt = at(naturalEdited, last) + shifts[last];
        double end = lastAt + scales[last] * (at(naturalEdited, before.end) - at(naturalEdited, last));
        const double space = spaceShare * (at(naturalEdited, current.start) - at(naturalEdited, before.end));
        const double start = at(naturalEdited, current.start) + shifts[current.start] + push;
        const double gap = printedGapBefore(w);
        const double least = std::isfinite(gap) ? std::min(space, std::max(gap, 0.0)) : space;
        // Two kept words the print set side by side, the first letter by
        // letter: the gap is measured from where the print ended that word,
        // so that a face a little wider than the print's leaves the words
        // where they were printed, never closer than half the least gap.
        if (const qsizetype p = printedWord(w); p > 0 && printedWord(w - 1) == p - 1 && fits[w - 1].first != WordFit::start) {
            const qsizetype printedLast = lastBase(printed.text, was[p - 1]);
            const double printedAt = printed.x.value(printedLast, std::nan(""));
            const double printedRight = printedEnd(printed, naturalPrinted, printedLast);
            if (std::isfinite(printedAt) && std::isfinite(printedRight))
                end = std::max(lastAt + (printedRight - printedAt), end - 0.5 * least);
        }
        if (start < end + least)
            push += end + least - start;
        else if (std::isfinite(gap) && start > end + std::max(gap, least) + 1e-3)
            push -= start - end - std::max(gap, least);
        for (qsizetype i = current.start; i < current.end; ++i)
            shifts[i] += push;
    }
    for (qsizetype i = is.isEmpty() ? edited.size() : is.back().end; i < edited.size(); ++i)
        shifts[i] += push;
    return placement;
}

}  // namespace zelvane::PDFCodec
