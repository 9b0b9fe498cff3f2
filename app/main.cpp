#include <memory>

#include <QtWidgets/QApplication>

#include "Unit1.h"
#include "application.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("brelvik-demo"));
    std::unique_ptr<TForm1> Form1;
    if (!brelvik::app::RunShowingErrors([&] { Form1 = std::make_unique<TForm1>(); })) {
        return 1;
    }
    Form1->show();
    const int status = QApplication::exec();
    brelvik::app::RunShowingErrors([&] { Form1.reset(); });
    return status;
}
