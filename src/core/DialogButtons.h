#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

// The row that ends most dialogs: "OK" (the default button) and "Cancel" at
// its right, named OKBtn and CancelBtn. The caller connects them.
QHBoxLayout *OkCancelRow(QWidget *parent, QPushButton *&ok, QPushButton *&cancel);
