// Tessaline: statements in, one QIF file out.
#include <QApplication>

#include "app/Dialogs.h"
#include "app/core/settings_helper.h"
#include "app/fm_form_main.h"
#include "engine/Engine.h"
#include "platform/Locale.h"

int main(int argc, char** argv) {
    tessaline::platform::InitLocaleFromEnvironment();
    tessaline::EngineStart();
    int rc = 0;
    {
        QApplication app(argc, argv);
        tessaline::QtDialogs dialogs;
        tessaline::SetDialogs(&dialogs);
        {
            tessaline::TfmMain fmMain;
            fmMain.show();
            rc = app.exec();
        }  // the window goes first: it frees the transactions it owns
        tessaline::SetDialogs(nullptr);
    }
    tessaline::FinalizeStorage();
    tessaline::EngineStop();
    return rc;
}
