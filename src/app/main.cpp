#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("KOVA List"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("KOVA List"));
    w.show();
    return app.exec();
}
