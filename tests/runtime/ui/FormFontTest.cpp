#include "FormFont.h"
#include "Desktop.h"

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

// The forms are laid out with one declared face; the test run sees only the declared fonts,
// so a missing dependency or a family asked for by another name shows here.
TEST(FormFont, EveryFormFamilyResolvesToTheDeclaredFace) {
    const QFont form = ui::FormFont();
    EXPECT_EQ(form.pixelSize(), 11);
    const struct {
        const char* asked;
        QFont font;
    } cases[] = {
        {"the forms' font", form},
        {"MS Sans Serif", QFont(QStringLiteral("MS Sans Serif"))},
        {"Arial", QFont(QStringLiteral("Arial"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QFontInfo(c.font).family(), QString::fromLatin1(ui::FormFontFamily)) << c.asked;
}

// The shell's menus and bars take the forms' face on Windows (Wine has no interface face of
// its own); what the forms and their pictures ask for resolves as it did before.
TEST(FormFont, TheApplicationTakesTheFormsFaceOnWindowsAndTheFormsStayAsTheyWere) {
    const QFont before = QApplication::font();
    QFont band(QString::fromLatin1(ui::FormFontFamily)); // the About box's band, by name alone
    band.setPixelSize(19);
    ui::UseFormFaceForTheApplication();
    const QFont after = QApplication::font();
    QApplication::setFont(before);
#ifdef _WIN32
    EXPECT_EQ(QFontInfo(after).family(), QString::fromLatin1(ui::FormFontFamily));
    EXPECT_EQ(after.pixelSize(), 11);
#endif
    for (const QFont& asked : {ui::FormFont(), band})
        EXPECT_EQ(asked.resolve(after).toString().toStdString(),
                  asked.resolve(before).toString().toStdString());
}
