#pragma once
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QToolButton;

// "Rotate an image": turns a picture file by a number of degrees (positive:
// clockwise on the screen) with nearest-pixel sampling, and saves the result.
class TRotateBitmaps : public QDialog
{
    Q_OBJECT
public:
    explicit TRotateBitmaps(QWidget *parent = nullptr);

    // The source turned by the angle (radians; positive turns it
    // counter-clockwise on the screen), 24 bits per pixel, the size of the
    // source; where nothing of the source falls, the colour of its pixel (0, 0).
    static QImage Rotate(const QImage &source, double angle);
    // The angle of the text in degrees, in radians as Rotate takes it.
    static double AngleOf(const QString &degrees);

    void SpeedButton1Click();
    void SpeedButton2Click();
    void StaticText4Click();
    // Turns the source by the angle shown and shows the result.
    void RotateShown();

    QImage Source;
    QImage Destination;

    QLabel *OriginalImage = nullptr;
    QLabel *RotatedImage = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    QToolButton *AngleTxt = nullptr;
    QPushButton *OKBtn = nullptr;
};
