// The anchor of gui_start: a plain Qt 6 Widgets window holding a 200-item tree, started the same way as zq.
#include <QApplication>
#include <QTreeWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTreeWidget tree;
    tree.setWindowTitle(QStringLiteral("qt-baseline"));
    tree.setHeaderHidden(true);
    auto* friends = new QTreeWidgetItem(&tree, {QStringLiteral("好友")});
    for (int i = 0; i < 200; ++i)
        new QTreeWidgetItem(friends, {QStringLiteral("好友 %1 (%2)").arg(i).arg(10001 + i)});
    tree.expandAll();
    tree.resize(200, 500);
    tree.show();
    return app.exec();
}
