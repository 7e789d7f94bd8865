/*
 * Keeps the add-in's menus in an in-memory tree of FakeMenuNode objects rooted at
 * RecordingHost::bar, and records each open request and status text in public fields that tests
 * read. FakeMenuItem holds only a weak reference to its node, so the add-in can insert, list, look
 * up and destroy entries without keeping nodes alive. HostGetMainMenu hands out RecordingMainMenu
 * wrappers, which forward to the host's own main-menu methods. Find searches the tree depth first;
 * Click and Dump build on it so tests can drive the tree and print it.
 */
#include "RecordingHost.h"

#include <algorithm>
#include <stdexcept>

std::unique_ptr<TIMenuItemIntf> FakeMenuItem::MenuInsertItem(int index, const std::string& caption,
                                                             const std::string& name,
                                                             const std::string& hint, int shortCut, int, int,
                                                             int flags, TIMenuClickEvent onClick) {
    // Locking fails once the node's last owner, its parent's children vector, has let it go, so
    // inserting under a destroyed entry throws instead of growing a detached tree.
    const auto node = FNode.lock();
    if (!node)
        throw std::logic_error("insert into a destroyed entry");
    // index may equal the child count, which appends: with 3 children, 0 to 3 are accepted and 4
    // throws out_of_range.
    if (index < 0 || index > static_cast<int>(node->children.size()))
        throw std::out_of_range("insert index " + std::to_string(index));
    // The context and group index arguments are not stored; only the fields a test can read back
    // are kept.
    auto child = std::make_shared<FakeMenuNode>();
    child->name = name;
    child->caption = caption;
    child->hint = hint;
    child->shortCut = shortCut;
    child->flags = flags;
    child->onClick = std::move(onClick);
    // The parent link is a raw pointer because the parent already owns the child through its
    // children vector; an owning back link would form a cycle.
    child->parent = node.get();
    node->children.insert(node->children.begin() + index, child);
    // The returned item holds only a weak reference, so the tree, not the caller, keeps the new
    // node alive.
    return std::make_unique<FakeMenuItem>(child);
}

int FakeMenuItem::MenuGetIndex() {
    const auto node = FNode.lock();
    // The bar has no parent, so it reports -1, as a destroyed entry does.
    if (!node || !node->parent)
        return -1;
    const auto& siblings = node->parent->children;
    // This is the node's position among its siblings; for the third child it is 2.
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
}

int FakeMenuItem::MenuGetItemCount() {
    const auto node = FNode.lock();
    return node ? static_cast<int>(node->children.size()) : 0;
}

std::unique_ptr<TIMenuItemIntf> FakeMenuItem::MenuGetItem(int index) {
    const auto node = FNode.lock();
    // Unlike MenuInsertItem, a bad index or a dead entry gives nullptr instead of throwing.
    if (!node || index < 0 || index >= static_cast<int>(node->children.size()))
        return nullptr;
    return std::make_unique<FakeMenuItem>(node->children[index]);
}

std::string FakeMenuItem::MenuGetName() {
    const auto node = FNode.lock();
    return node ? node->name : std::string();
}

std::string FakeMenuItem::MenuGetCaption() {
    const auto node = FNode.lock();
    return node ? node->caption : std::string();
}

bool FakeMenuItem::MenuDestroyItem() {
    const auto node = FNode.lock();
    // This returns false for the bar and for an entry already taken out of the tree.
    if (!node || !node->parent)
        return false;
    auto& siblings = node->parent->children;
    // Erasing drops the tree's reference, so the node lives on only while a caller still holds a
    // shared_ptr to it, such as the lock above.
    siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    // Clearing the link makes a later destroy through another item for the same node return false.
    node->parent = nullptr;
    return true;
}

RecordingHost::RecordingHost() : bar(std::make_shared<FakeMenuNode>()) {
    bar->name = "MainMenu";
    for (const char* name : {"FileMenu", "EditMenu", "SearchMenu", "ViewMenu", "HelpMenu"}) {
        auto menu = std::make_shared<FakeMenuNode>();
        menu->name = name;
        // Each caption is the name with a mnemonic marker, so "FileMenu" gets the caption
        // "&FileMenu".
        menu->caption = std::string("&") + name;
        menu->parent = bar.get();
        bar->children.push_back(menu);
    }
}

std::unique_ptr<TIMainMenuIntf> RecordingHost::HostGetMainMenu() {
    // Each call makes a new wrapper, which counts in liveMainMenus until the caller frees it.
    return std::make_unique<RecordingMainMenu>(*this);
}

bool RecordingHost::HostOpenProject(const std::string& fileName) {
    // A project also counts as an open file but leaves currentFile as it was; only HostOpenFile
    // sets it.
    opens.push_back({Open::Project, fileName});
    project = fileName;
    openFiles.insert(fileName);
    return true;
}

bool RecordingHost::HostOpenFile(const std::string& fileName) {
    opens.push_back({Open::File, fileName});
    openFiles.insert(fileName);
    currentFile = fileName;
    return true;
}

std::unique_ptr<TIMenuItemIntf> RecordingHost::MainMenuGetItems() {
    // The item wraps the bar itself, so MenuGetItem on it reaches the top-level menus.
    return std::make_unique<FakeMenuItem>(bar);
}

std::unique_ptr<TIMenuItemIntf> RecordingHost::MainMenuFindItem(const std::string& name) {
    const auto node = Find(name);
    return node ? std::make_unique<FakeMenuItem>(node) : nullptr;
}

namespace {
// The search is pre-order and depth first: a child is checked before its own descendants, and
// those before the child's later siblings. With duplicate names the first one met wins, and the
// node passed in is never matched.
std::shared_ptr<FakeMenuNode> FindBelow(const std::shared_ptr<FakeMenuNode>& node,
                                        const std::string& name) {
    for (const auto& child : node->children) {
        if (child->name == name)
            return child;
        if (auto found = FindBelow(child, name))
            return found;
    }
    return nullptr;
}
} // namespace

std::shared_ptr<FakeMenuNode> RecordingHost::Find(const std::string& name) const {
    return FindBelow(bar, name);
}

bool RecordingHost::Click(const std::string& name) {
    const auto node = Find(name);
    if (!node || !node->onClick)
        return false;
    // The handler gets an item wrapping the clicked node, in place of the entry the host would
    // pass.
    FakeMenuItem item(node);
    node->onClick(item);
    return true;
}

std::string RecordingHost::Dump(const FakeMenuNode& node, int level) {
    std::string out;
    for (const auto& child : node.children) {
        // Each child is indented by its depth, so a child of a top-level menu at level 1 prints as
        // "  Name\tCaption".
        out += std::string(static_cast<size_t>(level) * 2, ' ') + child->name + "\t" +
               child->caption + "\n";
        out += Dump(*child, level + 1);
    }
    return out;
}

std::vector<std::string> RecordingHost::TopLevelNames() const {
    std::vector<std::string> names;
    for (const auto& child : bar->children)
        names.push_back(child->name);
    return names;
}
