#pragma once

class QTableView;

// The experiment number shown as the first column of a list of
// experiments: rows of one user's runs share the name, and rows made in the
// same second share the date, so only the number tells them apart.
void ShowExperimentNumberFirst(QTableView *grid, int numberColumn);
