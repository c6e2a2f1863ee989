#pragma once
#include <QDialog>

// "RUV variable relationships": which pieces of information belong to the
// experiment, the method, the set-up, the steps and the logs.
class TViewRelationships : public QDialog
{
    Q_OBJECT
public:
    explicit TViewRelationships(QWidget *parent = nullptr);
};
