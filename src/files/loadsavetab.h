#pragma once

#include <QWidget>

struct AppContext;

// The "Load and Save" tab: the instrument data file and the setup report.
class LoadSaveTab : public QWidget
{
    Q_OBJECT
public:
    explicit LoadSaveTab(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_ctx;
};
