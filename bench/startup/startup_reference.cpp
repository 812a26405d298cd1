// The yardstick of the start-up benchmark: a bare Qt window that draws one line of Chinese.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("常用汉字草书写法查询"));
    label.resize(879, 693);
    label.show();
    return app.exec();
}
