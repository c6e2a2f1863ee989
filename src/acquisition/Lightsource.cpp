/*
 * Keeps the state common to light sources: it clears the idle count, opens the source's window and
 * saves the accumulated run time. Saving narrows the shared LightSources table to one system,
 * edits the row found or appends one, and lifts the filter again whether or not the write
 * succeeded.
 */
#include "acquisition/Lightsource.h"

#include "acquisition/LightSourceForm.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"

TLightSource::TLightSource(QObject *owner, int system) : QObject(owner), System(system) {}

void TLightSource::ResetIdleTime()
{
    IdleTime = 0.0;
    bIdle = false;
}

void TLightSource::ShowForm()
{
    TLightSourceForm form;
    form.SetSystem(System);
    TPrompt::Current().Exec(&form);
}

void TLightSource::WriteRunTime()
{
    if (!XLMTables || !XLMTables->LightSources)
        return;
    TXLTable *table = XLMTables->LightSources;
    XLMTables->SetTableFilter(table, QStringLiteral("System = ") + QString::number(System));
    // Taken before Append, because it decides further down whether the remaining fields must be
    // filled in as well.
    const bool found = !table->IsEmpty();
    bool ok = found ? table->Edit() : table->Append();
    if (ok) {
        table->FieldByName(DBField::LightSources::RunTime).SetAsFloat(RunTime);
        if (!found) {
            // A new row keeps the settings in force, so that reading it back changes nothing.
            table->FieldByName(DBField::LightSources::System).SetAsInteger(System);
            table->FieldByName(DBField::LightSources::SourceDescription).SetAsString(SourceDescription);
            table->FieldByName(DBField::LightSources::MaxIdleTime).SetAsFloat(MaxIdleTime);
            table->FieldByName(DBField::LightSources::WarmupTime).SetAsFloat(WarmupTime);
            table->FieldByName(DBField::LightSources::CriticalTemperature).SetAsFloat(CriticalTemperature);
        }
        ok = table->Post();
        // A row that cannot be posted is dropped, so its pending values do not linger in the table
        // when the filter is lifted.
        if (!ok)
            table->Cancel();
    }
    if (!ok)
        AddError(QStringLiteral("LightSource::WriteRunTime, System: ") + QString::number(System));
    XLMTables->ClearTableFilter(table);
}
