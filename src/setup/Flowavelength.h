#pragma once
#include <QList>
#include <QObject>

class ADSetting;

// The fluorescence settings of one cell for the current method: one settings
// item (photomultiplier voltage count, amplifier gain code, input range code)
// per excitation and emission pair, stored as the method's rows of table
// FloWavelengths. The four lists run in parallel.
class TFloWavelength : public QObject
{
    Q_OBJECT
public:
    // The item a new method starts with: a voltage and gain that give the
    // detector a signal (a zero voltage keeps the photomultiplier off and gain
    // code 0 is no gain at all), on the input range 4, excited by the shipped
    // laser.
    static constexpr int DefaultVoltage = 1000;
    static constexpr int DefaultGain = 1;
    static constexpr int DefaultRange = 4;

    // One default item, then the current method's rows.
    explicit TFloWavelength(QObject *owner = nullptr);
    ~TFloWavelength() override;

    // ReadDB of the current method; true.
    bool Reload();
    // The method's rows into the lists; a method without rows first gets the
    // items held now as its rows. False, with one default item, when there is
    // still no row.
    bool ReadDB(int methodID);
    // Replaces the method's rows by the items, in order, and takes their new
    // row ids; the method becomes the current one.
    bool WriteDB(int methodID);
    // Deletes every row of the method.
    bool DeleteDB(int methodID);
    // The item at CurrentIndex, or nullptr when the index is outside the list.
    ADSetting *GetCurrent() const;

    int GetItemCount() const { return ItemCount; }
    int GetCurrentIndex() const { return CurrentIndex; }
    void SetCurrentIndex(int index) { CurrentIndex = index; }
    ADSetting *GetItem(int i) const { return Items.value(i); }
    // Appends an item with the given values (the set-up windows add pairs).
    ADSetting *AddItem(int voltage, int gain, int range, int exTypeID = 0, int emTypeID = 0);
    const QList<int> &GetRowIDs() const { return RowIDs; }
    const QList<int> &GetExTypeIDs() const { return ExTypeIDs; }
    const QList<int> &GetEmTypeIDs() const { return EmTypeIDs; }

private:
    void ClearItems();

    QList<int> RowIDs;
    QList<int> ExTypeIDs;
    QList<int> EmTypeIDs;
    QList<ADSetting *> Items; // owned
    int CurrentIndex = 0;
    int ItemCount = 0;
};
