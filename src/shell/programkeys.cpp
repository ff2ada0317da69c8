/*
 * Ties F12 to the form's cmdMonitor_Click(); the form is captured by reference and must outlive
 * monitorKey.
 */
#include "programkeys.h"

#include "form1.h"

ProgramKeys::ProgramKeys(Form1 &form)
    : monitorKey(QKeySequence(Qt::Key_F12), [&form] { form.cmdMonitor_Click(); })
{
}
