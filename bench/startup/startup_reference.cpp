// The yardstick of the start-up benchmark: a bare Qt window that draws one line of Chinese, in the face
// the program's interface uses for Chinese, so that the yardstick does not move with the fonts a machine
// has installed (with a brush face on the system, fontconfig's own choice would be that).
#include <QApplication>
#include <QFont>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("常用汉字草书写法查询"));
    QFont font = label.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    label.setFont(font);
    label.resize(879, 693);
    label.show();
    return app.exec();
}
