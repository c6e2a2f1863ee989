#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QString>
#include <array>

class CellData;

// Paints the picture of a cell (a centerpiece in a rotor hole): the hole in
// the colour of the cell's material, a mark at the top, and one quadrilateral
// per channel placed from its geometry, with the channel letters when asked.
// The picture shows 2.54 cm in each direction around the cell centre. A
// turned picture (rotate or flip) has its sectors and letters mirrored in
// both directions so that they match a picture turned by a half turn.
class TDrawCell : public QObject
{
    Q_OBJECT
public:
    explicit TDrawCell(QObject *owner = nullptr);
    ~TDrawCell() override;

    // A null picture is made 32 x 32 first; the picture keeps what lies
    // outside the hole.
    void DrawCell(const CellData *cell, QImage &bitmap, bool rotate);
    void DrawCellNumbered(const CellData *cell, QImage &bitmap, bool rotate);
    // Reads the cell type from the database, then draws it lettered.
    void DrawCellTypeId(int cellTypeID, QImage &bitmap, bool rotate);
    // The built-in picture "CellType" + id, else the file "CellType" + id +
    // ".bmp" in PictureFolder(), else a drawing of the stored type. Always true.
    bool LoadCellTypeBitmap(int cellTypeID, QImage &bitmap, bool rotate);
    // Only the ready picture (resource or file), scaled to the picture's size
    // when it has one; false when there is none.
    static bool LoadReadyPicture(int cellTypeID, QImage &bitmap);
    // The channel letters of the cell onto a picture that is already there;
    // nothing for a "Blank" or "Unknown" cell.
    void DrawChannelLetters(const CellData *cell, QImage &bitmap, bool flip);
    // A half turn.
    static void RotatePicture(QImage &bitmap);
    // Case ignored; grey for a name not in the list.
    QColor MaterialColor(const QString &material) const;

    // The folder of the cell-type picture files: the program's XML folder
    // unless set (tests, another installation).
    static QString PictureFolder();
    static void SetPictureFolder(const QString &folder);

    // The picture of a rotor type: the built-in picture ("RotorType" + id at
    // 32 pixels, "BigRotorType" + id at 300) when there is one, else a disc
    // with its holes drawn at that size.
    static QImage RotorPicture(int rotorTypeID, int holes, int size);

    // Pixel mapping of the picture.
    int XOf(double degrees, int width, bool flip) const;
    int YOf(double radius, int height, bool flip) const;
    // The letter font for a picture that wide, and its size.
    static int LetterFontSize(int width) { return width / 100 + 5; }

    CellData *Cell = nullptr; // owned
    QList<QPair<QString, QColor>> Materials;
    double CellCenter = 6.5; // cm
    std::array<QPoint, 4> Corners;

private:
    void Paint(QImage &bitmap, bool rotate, bool lettered);
    void PaintHole(QImage &bitmap);
    void PaintTopMark(QImage &bitmap);
    void PaintSectors(QImage &bitmap, bool flip, bool sectors, bool letters);
    void SetCorners(int channel, int width, int height, bool flip);
    static void Prepare(QImage &bitmap);
};
