/*
 * Keeps the context and window it is given; its three entry points do nothing.
 */
#include "outputtests.h"

#include "link/appcontext.h"

OutputTests::OutputTests(AppContext &context, QWidget *window, QObject *parent)
    : QObject(parent), m_ctx(context), m_window(window)
{
}

void OutputTests::StopDACTest2_Click() {}

void OutputTests::NormaliseOutputs() {}

void OutputTests::ResetTestFlags() {}
