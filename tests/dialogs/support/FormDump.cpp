/*
 * Turns a form's named controls into indented text lines and compares that text with a golden
 * file. DumpForm writes the form's own line, and DumpControls then walks the children, using
 * IsControl to skip unnamed and "qt_" widgets and TextOf to add a caption. CompareWithGolden
 * either rewrites the file or reads it and passes both texts to LineDiff, which splits them with
 * Lines and diffs them through a table of longest common runs.
 */
#include "FormDump.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

QString TextOf(const QWidget& control) {
    // A control whose type matches none of these has no text, so its line gets no quoted part. A
    // combo box's items give text such as "A|B".
    if (auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(&control))
        return box->title();
    if (auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(&control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(&control)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items.join(u'|');
    }
    return {};
}

// Qt's own parts of a control (viewports, scroll bars, headers) are no controls of the form.
bool IsControl(const QWidget& widget) {
    return !widget.objectName().isEmpty() && !widget.objectName().startsWith(u"qt_");
}

void DumpControls(const QWidget& parent, int depth, std::string& out) {
    for (QObject* child : parent.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Skipping a widget here also skips its children, because the recursion only runs for
        // controls that pass this check.
        if (!control || !IsControl(*control))
            continue;
        const QRect r = control->geometry();
        QString line =
            QString(2 * depth, u' ') +
            QStringLiteral("%1 %2 %3,%4 %5x%6")
                .arg(control->objectName(), QString::fromLatin1(control->metaObject()->className()))
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        // Newlines are written as a backslash and n, so each control stays on one line and a
        // changed caption shows as one changed line.
        if (const QString text = TextOf(*control); !text.isEmpty())
            line +=
                QStringLiteral(" \"%1\"").arg(QString(text).replace(u'\n', QStringLiteral("\\n")));
        out += line.toStdString() + '\n';
        // Each level down adds two spaces of indent.
        DumpControls(*control, depth + 1, out);
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') // a checkout with Windows line ends
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string DumpForm(const QWidget& form) {
    std::string out =
        QStringLiteral("%1 %2 %3x%4\n")
            .arg(form.objectName(), QString::fromLatin1(form.metaObject()->className()))
            .arg(form.width())
            .arg(form.height())
            .toStdString();
    DumpControls(form, 1, out);
    return out;
}

std::string LineDiff(const std::string& wantText, const std::string& gotText) {
    const std::vector<std::string> want = Lines(wantText);
    const std::vector<std::string> got = Lines(gotText);
    // The longest common run of lines, then the lines outside it.
    const std::size_t n = want.size(), m = got.size();
    // common[i][j] is the length of the longest common run of want[i..] and got[j..], filled from
    // the ends backwards. Memory grows as n × m.
    std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = want[i] == got[j] ? common[i + 1][j + 1] + 1
                                             : std::max(common[i + 1][j], common[i][j + 1]);
    // The texts are equal only when every line of want is common and both have the same number of
    // lines.
    if (common[0][0] == n && n == m)
        return {};
    std::string diff;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && want[i] == got[j]) {
            diff += "  " + want[i++] + '\n';
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            diff += "- " + want[i++] + '\n';
        } else {
            diff += "+ " + got[j++] + '\n';
        }
    }
    return diff;
}

std::string CompareWithGolden(const std::string& dump, const std::string& goldenPath) {
    // Only a value starting with '1' rewrites the file, and it reports a match without comparing.
    if (const char* update = std::getenv("QUENDLE_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(goldenPath, std::ios::binary) << dump;
        return {};
    }
    std::ifstream file(goldenPath, std::ios::binary);
    if (!file)
        return "cannot read " + goldenPath + " (QUENDLE_UPDATE_GOLDEN=1 writes it)\n";
    // The file is passed as want and the dump as got, so "-" lines come from the golden file.
    const std::string diff = LineDiff(std::string(std::istreambuf_iterator<char>(file), {}), dump);
    if (diff.empty())
        return {};
    return "--- " + goldenPath + "\n+++ the form now\n" + diff +
           "(QUENDLE_UPDATE_GOLDEN=1 rewrites the file)\n";
}
