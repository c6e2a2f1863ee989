/*
 * Keeps a method's fluorescence settings in parallel lists and in step with the method's rows of
 * FloWavelengths. Construction puts in one default item and then reads; reading a method without
 * rows first writes the items held, so the defaults become its first row. Writing deletes the
 * method's old rows and appends the items anew. Index i means the same pair in all four lists, so
 * they have to be filled and cleared together.
 */
#include "setup/Flowavelength.h"

#include "core/DBFields.h"
#include "core/DBSeed.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "instrument/ADSetting.h"
#include "setup/Xlmethod.h"

namespace {
// The method in use; 1 until the method record exists.
int CurrentMethodID()
{
    return XLMethod ? XLMethod->MethodID : 1;
}

QString MethodFilter(int methodID)
{
    return QStringLiteral("MethodID = ") + QString::number(methodID);
}
}

TFloWavelength::TFloWavelength(QObject *owner) : QObject(owner)
{
    // The default item has to be there before Reload, because ReadDB stores the items held when
    // the method has no rows. Without a database it stays as the only item.
    AddItem(DefaultVoltage, DefaultGain, DefaultRange, DBSeed::LaserExTypeID);
    Reload();
    CurrentIndex = 0;
    ItemCount = static_cast<int>(Items.size());
}

TFloWavelength::~TFloWavelength()
{
    ClearItems();
}

// Frees the items as well as emptying the lists, so pointers got earlier from GetItem, GetCurrent
// or AddItem are no longer valid. CurrentIndex is left alone; GetCurrent gives nullptr until there
// are items again.
void TFloWavelength::ClearItems()
{
    qDeleteAll(Items);
    Items.clear();
    RowIDs.clear();
    ExTypeIDs.clear();
    EmTypeIDs.clear();
    ItemCount = 0;
}

ADSetting *TFloWavelength::AddItem(int voltage, int gain, int range, int exTypeID, int emTypeID)
{
    auto *item = new ADSetting;
    item->Voltage = voltage;
    item->Gain = gain;
    item->Range = range;
    Items.append(item);
    ExTypeIDs.append(exTypeID);
    EmTypeIDs.append(emTypeID);
    // 0 stands for an item without a stored row; WriteDB rebuilds the list with the real ids.
    RowIDs.append(0);
    ItemCount = static_cast<int>(Items.size());
    return item;
}

bool TFloWavelength::Reload()
{
    ReadDB(CurrentMethodID());
    return true;
}

bool TFloWavelength::ReadDB(int methodID)
{
    if (!XLMTables)
        return false;
    TXLTable *table = XLMTables->FloWavelengths;
    table->Close();
    XLMTables->SetTableFilter(table, MethodFilter(methodID));
    // WriteDB drops the filter and closes the table, so the filter is set again before reading.
    // With one item held, a method without rows gets one row, which the loop below reads back with
    // its id.
    if (table->IsEmpty()) {
        XLMTables->ClearTableFilter(table);
        WriteDB(methodID);
        XLMTables->SetTableFilter(table, MethodFilter(methodID));
    }
    // The old items can go only now, since the write above may have needed them.
    ClearItems();
    for (table->First(); !table->Eof(); table->Next()) {
        auto *item = new ADSetting;
        item->Voltage = table->FieldByName(DBField::FloWavelengths::Voltage).AsInteger();
        item->Gain = table->FieldByName(DBField::FloWavelengths::PGAGain).AsInteger();
        item->Range = table->FieldByName(DBField::FloWavelengths::ADRange).AsInteger();
        Items.append(item);
        EmTypeIDs.append(table->FieldByName(DBField::FloWavelengths::EmTypeID).AsInteger());
        ExTypeIDs.append(table->FieldByName(DBField::FloWavelengths::ExTypeID).AsInteger());
        RowIDs.append(table->FieldByName(DBField::FloWavelengths::FloWavelengthsID).AsInteger());
    }
    XLMTables->ClearTableFilter(table);
    CurrentIndex = 0;
    ItemCount = static_cast<int>(Items.size());
    // Reached when the method has no row even after the write above. The default item keeps index
    // 0 usable, with row id 0 as nothing is stored for it.
    if (ItemCount == 0) {
        AddError(QStringLiteral("FloWavelength ReadDB. No entries found for MethodID: ")
                           + QString::number(CurrentMethodID()));
        AddItem(DefaultVoltage, DefaultGain, DefaultRange, DBSeed::LaserExTypeID);
        ItemCount = 1;
        return false;
    }
    return true;
}

bool TFloWavelength::WriteDB(int methodID)
{
    if (!XLMTables)
        return false;
    TXLTable *table = XLMTables->FloWavelengths;
    XLMTables->ClearTableFilter(table);
    table->Open();
    table->First();
    // The loop below only appends, so rows left here would stand beside the new ones.
    if (table->Locate(QStringLiteral("MethodID"), methodID)) {
        DeleteDB(methodID);
        XLMTables->ClearTableFilter(table);
        table->Open();
    }
    RowIDs.clear();
    if (XLMethod)
        XLMethod->MethodID = methodID;
    bool ok = true;
    for (int i = 0; i < Items.size(); ++i) {
        // Each step runs only when those before it succeeded, so a refused field also skips Post
        // and the row is cancelled. Later items are still tried: if the second of three fails,
        // RowIDs may become 11, 0, 12 and the result is false.
        bool posted = table->Append();
        posted = posted && table->FieldByName(DBField::FloWavelengths::EmTypeID).SetAsInteger(EmTypeIDs.value(i));
        posted = posted && table->FieldByName(DBField::FloWavelengths::ExTypeID).SetAsInteger(ExTypeIDs.value(i));
        posted = posted && table->FieldByName(DBField::FloWavelengths::Voltage).SetAsInteger(Items[i]->Voltage);
        posted = posted && table->FieldByName(DBField::FloWavelengths::PGAGain).SetAsInteger(Items[i]->Gain);
        posted = posted && table->FieldByName(DBField::FloWavelengths::ADRange).SetAsInteger(Items[i]->Range);
        posted = posted && table->FieldByName(DBField::FloWavelengths::MethodID).SetAsInteger(methodID);
        posted = posted && table->Post();
        if (!posted) {
            table->Cancel();
            ok = false;
        }
        RowIDs.append(posted ? table->FieldByName(DBField::FloWavelengths::FloWavelengthsID).AsInteger() : 0);
    }
    table->Close();
    ItemCount = static_cast<int>(Items.size());
    return ok;
}

bool TFloWavelength::DeleteDB(int methodID)
{
    if (XLMTables)
        XLMTables->DeleteWhere(QStringLiteral("FloWavelengths"), QStringLiteral("MethodID"), methodID);
    return true;
}

ADSetting *TFloWavelength::GetCurrent() const
{
    // SetCurrentIndex takes any number, so the range is checked here, at the time of use.
    if (CurrentIndex < 0 || CurrentIndex >= ItemCount || CurrentIndex >= Items.size())
        return nullptr;
    return Items[CurrentIndex];
}
