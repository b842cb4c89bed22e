// ardoctl: the command-line front-end over the same library.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    err << "usage: ardoctl COMMAND [ARGS]\n";
    return 2;
}
