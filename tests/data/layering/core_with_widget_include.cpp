// A core file that breaks the layering on purpose: the layering check must refuse it.
#include <QString>
#include "db/ProjectDatabase.h"
#include <QMessageBox>
#include "views/KestrelView.h"
