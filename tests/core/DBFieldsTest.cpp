#include "core/DBFields.h"
#include "core/DBSchema.h"

#include <QSet>
#include <gtest/gtest.h>

// The field-name constants and the schema name the same fields: a constant
// for a field a table lacks (or spelt in another case), and a schema field
// without its constant, both fail here.
TEST(DBFieldsTest, ConstantsAndSchemaNameTheSameFields)
{
    QSet<QString> constants;
    for (const DBField::TFieldName &f : DBField::All) {
        const QString table = QString::fromLatin1(f.Table);
        const TTableDef *def = DBSchema::FindTable(table);
        ASSERT_NE(def, nullptr) << f.Table;
        const int i = def->FieldIndex(*f.Name);
        ASSERT_GE(i, 0) << f.Table << "." << f.Name->toStdString();
        EXPECT_EQ(def->Fields[i].Name, *f.Name) << f.Table;
        EXPECT_EQ(def->Name, table);
        constants.insert(table + QLatin1Char('.') + *f.Name);
    }
    for (const TTableDef &def : DBSchema::Tables())
        for (const TFieldDef &field : def.Fields)
            EXPECT_TRUE(constants.contains(def.Name + QLatin1Char('.') + field.Name))
                << def.Name.toStdString() << "." << field.Name.toStdString() << " has no constant";
}
