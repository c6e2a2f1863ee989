// New, copy and delete of whole methods, and the edit rule, on a fixture database.
#include "MethodWindowsFixture.h"

#include "setup/MethodCatalog.h"
#include "setup/RadialIncrements.h"

namespace {

// The helpers read the tables directly, so the tests check what TMethodCatalog stored and not only
// what it left in XLMethod and Steps.
class MethodCatalog : public MethodWindowsTest
{
protected:
    // SQL cannot bind a table or column name, so these two are pasted into the text and only the
    // id is bound. Pass literals from the test code.
    int Rows(const char *table, const char *key, int id)
    {
        return Count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(key)), {id});
    }
    // Increments are filed per detector type, so the type is part of the key: Run A gives 35 for
    // type 2 and 15 for type 1.
    int Increment(int method, int type)
    {
        return Value("SELECT RadialIncrement FROM DefaultRadialIncrement WHERE MethodIndex = ? AND DetectorType = ?", {method, type}).toInt();
    }
    int Revolutions(int method)
    {
        return Value("SELECT NumberOfRevolutions FROM DefaultAveraging WHERE MethodIndex = ?", {method}).toInt();
    }
    // "Run A": two steps, its own wavelength rows, averaging 8, increments 35 and 15.
    int AddRunA()
    {
        // Each step is temperature, speed, delay, interval and repetitions, the order in which
        // StepRows gives them back.
        const int id = AddMethod(QStringLiteral("Run A"), {{25, 40000, 60, 300, 10}, {25, 45000, 0, 600, -5400}}, true);
        // The voltages 750 and 900 are the mark by which the copy test knows these rows again.
        Exec("INSERT INTO FloWavelengths (EmTypeID, ExTypeID, Voltage, PGAGain, ADRange, MethodID) VALUES (3, 4, 750, 2, 4, ?)", {id});
        Exec("INSERT INTO FloWavelengths (EmTypeID, ExTypeID, Voltage, PGAGain, ADRange, MethodID) VALUES (5, 6, 900, 3, 4, ?)", {id});
        Exec("INSERT INTO DefaultAveraging (MethodIndex, NumberOfRevolutions) VALUES (?, 8)", {id});
        Exec("INSERT INTO DefaultRadialIncrement (MethodIndex, RadialIncrement, DetectorType) VALUES (?, 35, 2)", {id});
        Exec("INSERT INTO DefaultRadialIncrement (MethodIndex, RadialIncrement, DetectorType) VALUES (?, 15, 1)", {id});
        return id;
    }
};

TEST_F(MethodCatalog, NewMethodHasTheDefaultsOfANewMethod)
{
    ASSERT_TRUE(TMethodCatalog::NewMethod());
    const int id = XLMethod->MethodID;
    EXPECT_TRUE(XLMethod->MethodName.startsWith(QStringLiteral("New: ")));
    EXPECT_EQ(Value("SELECT MethodName FROM Method WHERE MethodID = ?", {id}).toString(), XLMethod->MethodName);
    EXPECT_EQ(Value("SELECT WaitAfterTemp FROM Method WHERE MethodID = ?", {id}).toInt(), 600);
    // One query covers three flags: stored as 0 or 1, they add up to 3 only if each is set.
    EXPECT_EQ(Value("SELECT WaitForTemp + IsSedimentationVelocity + UseFluorescence FROM Method WHERE MethodID = ?", {id}).toInt(), 3);
    EXPECT_EQ(StepRows(id), (QList<QList<int>>{{20, 3000, 0, 0, 1}}));
    EXPECT_EQ(Revolutions(id), 5);
    EXPECT_EQ(Increment(id, 2), 20);
    EXPECT_EQ(Increment(id, 1), 20);
    EXPECT_TRUE(TMethodCatalog::IsMethodEditable(id));
}

TEST_F(MethodCatalog, CopyTakesTheSourcesStepsSettingsAndDefaults)
{
    const int source = AddRunA();
    const int inUse = AddMethod(QStringLiteral("In use"), {{20, 3000, 0, 0, 1}});
    Exec("INSERT INTO FloWavelengths (EmTypeID, ExTypeID, Voltage, PGAGain, ADRange, MethodID) VALUES (1, 1, 100, 1, 4, ?)", {inUse});
    // Another method is in use while Run A is copied. A copy that took its wavelength rows from
    // XLMethod's method instead of the argument would bring voltage 100 and fail below.
    XLMethod->MethodID = inUse;

    ASSERT_TRUE(TMethodCatalog::CopyMethod(source));
    const int copy = XLMethod->MethodID;
    ASSERT_NE(copy, source);
    EXPECT_EQ(XLMethod->MethodName, QStringLiteral("Copy of Run A"));
    EXPECT_EQ(Value("SELECT MethodName FROM Method WHERE MethodID = ?", {copy}).toString(), QStringLiteral("Copy of Run A"));
    EXPECT_EQ(Value("SELECT WaitAfterTemp FROM Method WHERE MethodID = ?", {copy}).toInt(), 120);
    EXPECT_EQ(Value("SELECT ShutDownAtEnd FROM Method WHERE MethodID = ?", {copy}).toInt(), 1);
    EXPECT_EQ(StepRows(copy), StepRows(source));
    // Equal contents do not show separate rows, so this joins both methods on StepID: 0 matches
    // means that the copy's steps have ids of their own.
    EXPECT_EQ(Count("SELECT count(*) FROM Steps a JOIN Steps b ON a.StepID = b.StepID WHERE a.MethodID = ? AND b.MethodID = ?", {copy, source}), 0);
    EXPECT_EQ(Steps->Count, 2);
    // Min and max name both ids because the copy has exactly two steps. The global Steps must hold
    // the copy's ids in ascending order, not the source's.
    EXPECT_EQ(Steps->StepID, (QList<int32_t>{Value("SELECT min(StepID) FROM Steps WHERE MethodID = ?", {copy}).toInt(),
                                             Value("SELECT max(StepID) FROM Steps WHERE MethodID = ?", {copy}).toInt()}));
    // The source's wavelength settings, not those of the method in use.
    EXPECT_EQ(Count("SELECT count(*) FROM FloWavelengths WHERE MethodID = ? AND Voltage IN (750, 900)", {copy}), 2);
    // Two rows carry the source's voltages and two is also the total, so nothing else was filed
    // under the copy.
    EXPECT_EQ(Rows("FloWavelengths", "MethodID", copy), 2);
    EXPECT_EQ(Revolutions(copy), 8);
    EXPECT_EQ(Increment(copy, 2), 35);
    EXPECT_EQ(Increment(copy, 1), 15);
    EXPECT_TRUE(TMethodCatalog::IsMethodEditable(copy)); // never used
}

TEST_F(MethodCatalog, AFailedCopyLeavesNothingBehind)
{
    const int source = AddRunA();
    XLMethod->MethodID = source;
    const int methods = Count("SELECT count(*) FROM Method");
    const int steps = Count("SELECT count(*) FROM Steps");
    // Refuses only the row for detector type 1, so the copy fails at that insert. The trigger must
    // come after AddRunA, which inserts such a row itself.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON DefaultRadialIncrement WHEN NEW.DetectorType = 1 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(TMethodCatalog::CopyMethod(source));
    EXPECT_EQ(Count("SELECT count(*) FROM Method"), methods);
    EXPECT_EQ(Count("SELECT count(*) FROM Steps"), steps);
    // These two are Run A's own rows; leftovers of the failed copy would raise the count.
    EXPECT_EQ(Count("SELECT count(*) FROM FloWavelengths"), 2);
    EXPECT_EQ(XLMethod->MethodID, source);
    EXPECT_EQ(XLMethod->MethodName, QStringLiteral("Run A"));
    EXPECT_FALSE(Errors(QStringLiteral("Copy method")).isEmpty());
}

TEST_F(MethodCatalog, DeleteRemovesEverythingFiledUnderTheMethod)
{
    // Deleting the only method is refused, so a second one must exist. It is also the one that
    // comes into use afterwards.
    const int first = AddMethod(QStringLiteral("First"), {{20, 3000, 0, 0, 1}});
    const int doomed = AddRunA();
    XLMethod->MethodID = doomed;
    // An empty text means that nothing stands against the deletion; otherwise it holds the reason.
    ASSERT_EQ(TMethodCatalog::DeleteRefusal(doomed), QString());
    ASSERT_TRUE(TMethodCatalog::DeleteMethod(doomed));
    EXPECT_EQ(Rows("Method", "MethodID", doomed), 0);
    EXPECT_EQ(Rows("Steps", "MethodID", doomed), 0);
    EXPECT_EQ(Rows("FloWavelengths", "MethodID", doomed), 0);
    EXPECT_EQ(Rows("DefaultAveraging", "MethodIndex", doomed), 0);
    EXPECT_EQ(Rows("DefaultRadialIncrement", "MethodIndex", doomed), 0);
    // A delete that missed its method condition would take this step too.
    EXPECT_EQ(Rows("Steps", "MethodID", first), 1);
    EXPECT_EQ(XLMethod->MethodID, first);
    EXPECT_EQ(XLMethod->MethodName, QStringLiteral("First"));
}

TEST_F(MethodCatalog, DeleteRefusesAMethodInUseAndTheOnlyMethod)
{
    const int only = AddMethod(QStringLiteral("Only"), {{20, 3000, 0, 0, 1}});
    // Asked while the table holds a single method. Adding Run A below removes that reason, so the
    // later refusal rests on the experiment, whose number the text must name.
    EXPECT_NE(TMethodCatalog::DeleteRefusal(only), QString());
    EXPECT_FALSE(TMethodCatalog::DeleteMethod(only));
    const int used = AddRunA();
    const int experiment = AddExperimentRow(used);
    EXPECT_TRUE(TMethodCatalog::DeleteRefusal(used).contains(QString::number(experiment)));
    EXPECT_FALSE(TMethodCatalog::DeleteMethod(used));
    EXPECT_EQ(Rows("Method", "MethodID", used), 1);
    EXPECT_EQ(Rows("Steps", "MethodID", used), 2);
}

TEST_F(MethodCatalog, EditRule)
{
    const int first = AddMethod(QStringLiteral("First"), {}, true);
    const int fresh = AddMethod(QStringLiteral("Fresh"), {});
    const int mine = AddMethod(QStringLiteral("Mine"), {}, true);
    const int theirs = AddMethod(QStringLiteral("Theirs"), {}, true);
    const int current = AddExperimentRow(mine);
    // Mine and Theirs are set up alike, and only this number separates them: the method of the
    // current experiment stays editable, that of another one does not. The id 9999 belongs to no
    // method and must come out as not editable.
    Experiment->ExperimentNumber = current;
    AddExperimentRow(theirs);
    AddExperimentRow(fresh); // never used: still editable
    const struct {
        int Id;
        bool Editable;
    } cases[] = {{first, false}, {fresh, true}, {mine, true}, {theirs, false}, {9999, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TMethodCatalog::IsMethodEditable(c.Id), c.Editable) << c.Id;
}

TEST_F(MethodCatalog, SaveWritesTheRowAndStepsOrNothing)
{
    const int id = AddMethod(QStringLiteral("Saved"), {{20, 3000, 0, 0, 1}});
    TXLMethod method;
    ASSERT_TRUE(method.ReadDB(id, false));
    method.MethodName = QStringLiteral("Renamed");
    TSteps steps;
    steps.Temperature = {30, 31};
    steps.RotorSpeed = {10000, 20000};
    steps.Delay = {0, 5};
    steps.Interval = {60, 60};
    steps.Repetitions = {3, -600};
    // Count is a field of its own and must agree with the length of the five lists, which run in
    // parallel.
    steps.Count = 2;
    // Refuses the second step only. The new name and the first step are acceptable, so the checks
    // below show that the row and its steps are kept or dropped together.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON Steps WHEN NEW.Repetitions = -600 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(TMethodCatalog::SaveMethod(method, steps));
    EXPECT_EQ(Value("SELECT MethodName FROM Method WHERE MethodID = ?", {id}).toString(), QStringLiteral("Saved"));
    EXPECT_EQ(StepRows(id), (QList<QList<int>>{{20, 3000, 0, 0, 1}}));
    // The same method and steps are saved again, so the trigger alone made the first attempt fail.
    Exec("DROP TRIGGER refuse");
    ASSERT_TRUE(TMethodCatalog::SaveMethod(method, steps));
    EXPECT_EQ(Value("SELECT MethodName FROM Method WHERE MethodID = ?", {id}).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(StepRows(id), (QList<QList<int>>{{30, 10000, 0, 60, 3}, {31, 20000, 5, 60, -600}}));
}

} // namespace
