/*
 * Starts the demo in a fixed order. The command line may answer and end the program before any GUI
 * exists. The QApplication is made while a PlatformStart lives. Then the form is built, shown,
 * given the options and run.
 */
#include <memory>
#include <optional>

#include <QtWidgets/QApplication>

#include "Unit1.h"
#include "brelvik/atomic_file.h"
#include "application.h"
#include "command_line.h"
#include "platform_start.h"
#include "window_options.h"

int main(int argc, char* argv[])
{
    // Files the window writes are removed unfinished when a signal ends it.
    brelvik::RemoveTemporaryFilesOnSignals();
    brelvik::app::DemoOptions options;
    if (const std::optional<int> answered = brelvik::app::AnswerCommandLine(argc, argv, options)) {
        return *answered;
    }
    // An optional, so it is built inside the block while start lives, yet outlives it.
    std::optional<QApplication> application;
    {
        const brelvik::app::PlatformStart start("brelvik-demo");
        application.emplace(argc, argv);
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("brelvik-demo"));
    std::unique_ptr<TForm1> Form1;
    if (!brelvik::app::RunShowingErrors([&] { Form1 = std::make_unique<TForm1>(); })) {
        return 1;
    }
    Form1->show();
    brelvik::app::RunShowingErrors([&] { brelvik::app::ApplyOptions(*Form1, options); });
    const int status = QApplication::exec();
    brelvik::app::RunShowingErrors([&] { Form1.reset(); });
    return status;
}
