// Whether the memo's word wrap can be worked out a few lines at a time, as
// an editor of its own for long paragraphs would need: for a table of
// paragraphs, fonts and widths it compares the line starts of Qt's own
// layout of the whole paragraph with those found by laying out one stretch
// at a time from the last line start known, and times the latter. Where
// they differ it tries again with the stretch cut where Qt cuts a long run
// of one script. It prints a table; it decides nothing.

#include "ParagraphLines.h"
#include "TApplication.h"
#include "TMemo.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int ParagraphLength = 60'000;
// How much text one stretch lays out; its last lines are not trusted, since
// the text cut off after them could have moved their ends.
constexpr int Stretch = 1'000;
constexpr int UntrustedLines = 2;

std::vector<int> qtLineStarts(TMemo &memo, const QString &text, qreal &width)
{
    memo.setPlainText(text);
    const QTextBlock block = memo.document()->firstBlock();
    memo.document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    std::vector<int> starts;
    for (int i = 0; i < layout->lineCount(); ++i)
        starts.push_back(layout->lineAt(i).textStart());
    width = layout->lineAt(0).width();
    return starts;
}

// Qt shapes a run of one script in pieces of at most this many characters,
// and letters do not kern or join across the cut.
constexpr int LongestPiece = 4096;

// The ends of the lines of one stretch of text laid out from its start;
// with the cuts, the stretch is cut where Qt cuts a paragraph that is one
// run of one script from its start.
std::vector<int> lineEnds(const QString &stretch, int start, const QTextDocument &document,
                          qreal width, bool cuts)
{
    QTextLayout layout(stretch, document.defaultFont());
    layout.setTextOption(document.defaultTextOption());
    if (cuts) {
        // Two formats that differ in nothing drawn put the cut in place.
        QList<QTextLayout::FormatRange> pieces;
        int from = 0;
        for (int cut = (start / LongestPiece + 1) * LongestPiece - start; from < stretch.size();
             cut += LongestPiece) {
            QTextLayout::FormatRange piece{
                from, int(std::min<qsizetype>(cut, stretch.size())) - from, {}};
            piece.format.setProperty(QTextFormat::UserProperty, int(pieces.size() % 2));
            pieces.append(piece);
            from = cut;
        }
        layout.setFormats(pieces);
    }
    layout.beginLayout();
    std::vector<int> ends;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ends.push_back(line.textStart() + line.textLength());
    }
    layout.endLayout();
    return ends;
}

std::vector<int> localLineStarts(const QString &text, const QTextDocument &document, qreal width,
                                 bool cuts)
{
    std::vector<int> starts{0};
    for (;;) {
        const int start = starts.back();
        const bool last = start + Stretch >= text.size();
        const std::vector<int> ends =
            lineEnds(text.mid(start, Stretch), start, document, width, cuts);
        const std::size_t trusted = last ? ends.size() - 1 : ends.size() - UntrustedLines;
        for (std::size_t i = 0; i < trusted; ++i)
            starts.push_back(start + ends[i]);
        if (last)
            return starts;
    }
}

QString paragraph(const QString &words, int length = ParagraphLength)
{
    QString text;
    while (text.size() < length)
        text += words;
    return text;
}

// What one key costs the line table of a paragraph of a million characters,
// in the memo's own font and width: a letter typed in the middle and taken
// away again in turn, each followed by laying out the line it is on, as
// drawing it would. Afterwards the table is compared with Qt's layout of the
// whole paragraph once.
void keyCosts(TMemo &memo, const QFont &font, const QStringList &texts)
{
    constexpr int Length = 1'000'000;
    constexpr int Keys = 400;
    std::printf("\n%-14s %9s %11s %11s %11s %6s\n", "1M paragraph", "wrap, ms", "key median",
                "key max", "lines/key", "agrees");
    memo.setFont(font);
    memo.resize(257, 25);
    for (const QString &words : texts) {
        QString text = paragraph(words, Length);
        const ParagraphLines::Source source = [&text](int start, int length) {
            return text.mid(start, length);
        };
        qreal width = 0;
        memo.setPlainText(QStringLiteral("x"));
        qtLineStarts(memo, QStringLiteral("x"), width);
        ParagraphLines lines(memo.document()->defaultFont(), memo.document()->defaultTextOption(),
                             width);
        QElapsedTimer timer;
        timer.start();
        lines.reset(source, int(text.size()));
        const double wrap = double(timer.nsecsElapsed()) / 1e6;
        std::vector<double> costs;
        long laidOut = 0;
        const int middle = Length / 2;
        for (int key = 0; key < Keys; ++key) {
            timer.restart();
            if (key % 2 == 0) {
                text.insert(middle, u'a');
                lines.update(source, int(text.size()), middle, 0, 1);
            } else {
                text.remove(middle, 1);
                lines.update(source, int(text.size()), middle, 1, 0);
            }
            QTextLayout line;
            lines.layOutLine(line, source, lines.lineAt(middle));
            costs.push_back(double(timer.nsecsElapsed()) / 1e6);
            laidOut += lines.linesLaidOut();
        }
        std::sort(costs.begin(), costs.end());
        text.insert(middle, u'a');
        lines.update(source, int(text.size()), middle, 0, 1);
        std::vector<int> own;
        for (int i = 0; i < lines.lineCount(); ++i)
            own.push_back(lines.lineStart(i));
        const bool agrees = qtLineStarts(memo, text, width) == own;
        std::printf("%-14s %9.0f %11.3f %11.3f %11.1f %6s\n",
                    qPrintable(words.left(12).replace(u'\t', u' ')), wrap, costs[costs.size() / 2],
                    costs.back(), double(laidOut) / Keys, agrees ? "yes" : "no");
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    const QStringList texts{
        QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English "),
        QStringLiteral("Иванова Мария Сергеевна, группа ИВТ, поток первый "),
        QStringLiteral("оченьдлинноесловобезпробеловкотороенепомещаетсявстроку "),
        QStringLiteral("word\tтаб  two  spaces   three ... "),
        QStringLiteral("fi ffi AV To Wa kerning ligatures; "),
        QStringLiteral("مرحبا بالعالم hello שלום "),
        QStringLiteral("日本語のテキスト混在 Chinese 中文字符 "),
        QStringLiteral("emoji 😀👍🏽 combining é ё "),
    };
    TMemo memo;
    memo.resize(257, 25);
    memo.show();
    // The program's font at its own size and larger, and a font that
    // kerns and joins letters.
    std::vector<QFont> fonts(3, memo.font());
    fonts[1].setPixelSize(12);
    fonts[2].setPixelSize(16);
    for (const int points : {8, 9, 12})
        fonts.emplace_back(QStringLiteral("DejaVu Sans"), points);
    // With --keys, only what a key costs the line table.
    if (!QCoreApplication::arguments().contains(QStringLiteral("--keys"))) {
        std::printf("%-14s %-16s %5s %6s %-28s %8s\n", "paragraph", "font", "width", "lines",
                    "agrees with Qt", "us/line");
        for (const QString &words : texts) {
            for (const QFont &font : fonts) {
                for (const int width : {257, 128, 120, 400}) {
                    memo.setFont(font);
                    memo.resize(width, 25);
                    const QString text = paragraph(words);
                    qreal lineWidth = 0;
                    const std::vector<int> qt = qtLineStarts(memo, text, lineWidth);
                    QElapsedTimer timer;
                    timer.start();
                    const std::vector<int> local =
                        localLineStarts(text, *memo.document(), lineWidth, false);
                    const double perLine =
                        double(timer.nsecsElapsed()) / 1000.0 / double(qt.size());
                    const auto [q, l] =
                        std::mismatch(qt.begin(), qt.end(), local.begin(), local.end());
                    char agrees[96] = "yes";
                    if (q != qt.end() || l != local.end()) {
                        const bool withCuts =
                            localLineStarts(text, *memo.document(), lineWidth, true) == qt;
                        std::snprintf(agrees, sizeof agrees, "no: line %d at %d, not %d; cut: %s",
                                      int(q - qt.begin()), q == qt.end() ? -1 : *q,
                                      l == local.end() ? -1 : *l, withCuts ? "yes" : "no");
                    }
                    const QFontInfo used(font);
                    const QString name = used.family().left(11) + u' ' +
                                         QString::number(used.pixelSize()) + QStringLiteral("px");
                    std::printf("%-14s %-16s %5d %6zu %-28s %8.1f\n",
                                qPrintable(words.left(12).replace(u'\t', u' ')), qPrintable(name),
                                width, qt.size(), agrees, perLine);
                }
            }
        }
    }
    keyCosts(memo, fonts[0], {texts[0], texts[1], texts[4]});
    return 0;
}
