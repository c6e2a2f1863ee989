#pragma once
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

// What the rich-text reader finds in a document, before it becomes a text
// document: paragraphs and tables of runs, with the font and colour tables.
namespace RtfReading {

constexpr int DefaultHalfPoints = 24;

struct TCharState {
    int Font = -1; // -1: the document's default font
    int HalfPoints = DefaultHalfPoints;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    bool Hidden = false;
    int Vertical = 0; // 1 raised, 2 lowered
    int Fore = 0;     // colour table index; 0 is the automatic colour
    int Back = 0;
    bool operator==(const TCharState &) const = default;
};

struct TParaState {
    int Align = 0; // 0 left, 1 centred, 2 right, 3 justified
    int Left = 0;  // twips
    int Right = 0;
    int First = 0;
    int Before = 0;
    int After = 0;
    bool InTable = false;
    int List = 0; // 0 none, 1 bullets, 2 numbers
};

struct TRun {
    QString Text;
    TCharState Char;
    QImage Image;
    QSizeF Size; // shown size in pixels; empty: the image's own
};

struct TParagraph {
    TParaState Para;
    QList<TRun> Runs;
    QList<TRun> ListText; // the list mark as written for readers that know no lists
    bool HasContent() const { return !Runs.isEmpty() || !ListText.isEmpty(); }
};

using TCell = QList<TParagraph>;
using TRow = QList<TCell>;

struct TItem {
    bool IsTable = false;
    TParagraph Paragraph;
    QList<TRow> Rows;
};

struct TFont {
    QString Name;
    int CodePage = 0; // 0: the document's
};
struct TContent {
    QList<TItem> Items;
    QHash<int, TFont> Fonts;
    QList<QColor> Colours; // the first entry, before the first ";", is the automatic colour
    int DefaultFont = 0;
};

} // namespace RtfReading
