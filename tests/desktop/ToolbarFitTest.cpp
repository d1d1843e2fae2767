// The toolbar labels at their fixed left edges, drawn with the fonts of a stock desktop: no
// label's ink reaches into its neighbour's.
#include "app/ClickLabel.h"
#include "app/MainWindow.h"
#include "program/Composition.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The box of the pixels that differ from the most common one (the background), in `widget`'s
// parent's coordinates; empty for a label without ink.
QRect InkBox(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box.translated(widget->pos());
}

TEST(Toolbar, LabelsDoNotOverlapAtTheirLeftEdges) {
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(tmp.path().toStdString(), dialogs));
    WireFeatures(form);
    form.Start();
    form.show();

    struct Ink {
        QString name;
        QRect box;
    };
    std::vector<Ink> inks;
    for (const char* name :
         {"XPLabel1", "XPLabel6", "LabelTimer", "XPLabel13", "XPLabel15", "XPLabel5", "XPLabel7",
          "XPLabel16", "XPLabel2", "XPLabel3", "XPLabel4"}) {
        ClickLabel* label = ToolbarLabel(form, name);
        ASSERT_NE(label, nullptr) << name;
        inks.push_back({QLatin1String(name), InkBox(label)});
        EXPECT_FALSE(inks.back().box.isEmpty()) << name;
    }
    std::sort(inks.begin(), inks.end(),
              [](const Ink& a, const Ink& b) { return a.box.left() < b.box.left(); });
    for (std::size_t i = 0; i + 1 < inks.size(); ++i)
        EXPECT_FALSE(inks[i].box.intersects(inks[i + 1].box))
            << inks[i].name.toStdString() << " " << inks[i].box.left() << ".."
            << inks[i].box.right() << " reaches " << inks[i + 1].name.toStdString() << " at "
            << inks[i + 1].box.left();
}

}  // namespace
