/*
 * Checks the default menu bar that buildDefaultMenu makes from an app name and about info while
 * drawing item ids from a MenuIdSource. The tests cover its six submenus, each item's label,
 * standard action and shortcut, the two reserved submenu ids, and id uniqueness across menus built
 * from one source. They also check how stripMnemonics and standardItem treat labels.
 */
#include "window/menu_model.h"

#include <gtest/gtest.h>

#include <set>

namespace mv {
namespace {

using platform::Accelerator;
using platform::MenuNode;
using platform::StandardAction;

// One flattened menu item as the tests compare it; a separator becomes an empty label with no
// action and no shortcut.
struct Row {
  std::string label;
  std::optional<StandardAction> action;  // nullopt: separator
  std::optional<Accelerator> shortcut;
};

// Builds a shortcut whose first flag is always set, so every expected shortcut below carries it;
// shift, alt and control stay off unless passed.
Accelerator cmd(std::string key, bool shift = false, bool alt = false, bool control = false) {
  return {std::move(key), true, shift, alt, control};
}

// Only the direct children are read, so nested submenus are not descended into.
std::vector<Row> rowsOf(const MenuNode& submenu) {
  std::vector<Row> rows;
  for (const auto& item : submenu.children) {
    if (item.kind == MenuNode::Kind::Separator) {
      rows.push_back({"", std::nullopt, std::nullopt});
    } else {
      rows.push_back({item.label, item.action, item.accelerator});
    }
  }
  return rows;
}

void expectRows(const MenuNode& submenu, const std::vector<Row>& expected) {
  const auto rows = rowsOf(submenu);
  // The size is asserted first, so the loop below never indexes past either list.
  ASSERT_EQ(rows.size(), expected.size()) << submenu.label;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Adds the submenu label and the item's index to every failure message from this iteration.
    SCOPED_TRACE(submenu.label + " item " + std::to_string(i));
    EXPECT_EQ(rows[i].label, expected[i].label);
    EXPECT_EQ(rows[i].action, expected[i].action);
    EXPECT_EQ(rows[i].shortcut, expected[i].shortcut);
  }
}

// Each call builds a fresh bar but takes its ids from the caller's source, which the id test
// relies on.
MenuNode shippedMenu(MenuIdSource& ids) {
  DefaultMenuInputs inputs{"Morvelant", "Morvelant", defaultAboutInfo("Morvelant", "0.1.0", std::nullopt, std::nullopt)};
  return buildDefaultMenu(inputs, ids);
}

TEST(DefaultMenu, MatchesTheShippedTable) {
  MenuIdSource ids;
  const MenuNode bar = shippedMenu(ids);
  using A = StandardAction;
  const std::optional<StandardAction> sep;
  ASSERT_EQ(bar.children.size(), 6u);
  const std::vector<std::string> titles{"Morvelant", "File", "Edit", "View", "Window", "Help"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(bar.children[i].label, titles[i]);
    EXPECT_EQ(bar.children[i].kind, MenuNode::Kind::Submenu);
    EXPECT_TRUE(bar.children[i].enabled);
  }
  expectRows(bar.children[0], {{"About Morvelant", A::About, std::nullopt},
                               {"", sep, std::nullopt},
                               {"Services", A::Services, std::nullopt},
                               {"", sep, std::nullopt},
                               {"Hide Morvelant", A::Hide, cmd("h")},
                               {"Hide Others", A::HideOthers, cmd("h", false, true)},
                               {"", sep, std::nullopt},
                               {"Quit Morvelant", A::Quit, cmd("q")}});
  expectRows(bar.children[1], {{"Close Window", A::CloseWindow, cmd("w")}});
  expectRows(bar.children[2], {{"Undo", A::Undo, cmd("z")},
                               {"Redo", A::Redo, cmd("z", true)},
                               {"", sep, std::nullopt},
                               {"Cut", A::Cut, cmd("x")},
                               {"Copy", A::Copy, cmd("c")},
                               {"Paste", A::Paste, cmd("v")},
                               {"Select All", A::SelectAll, cmd("a")}});
  // Full screen is the only item whose shortcut sets control.
  expectRows(bar.children[3], {{"Toggle Full Screen", A::Fullscreen, cmd("f", false, false, true)}});
  expectRows(bar.children[4], {{"Minimize", A::Minimize, cmd("m")},
                               {"Zoom", A::Maximize, std::nullopt},
                               {"", sep, std::nullopt},
                               {"Close Window", A::CloseWindow, cmd("w")}});
  // Help is built with no items.
  expectRows(bar.children[5], {});
}

TEST(DefaultMenu, ReservedIdsForWindowAndHelpAndUniqueGeneratedIds) {
  MenuIdSource ids;
  const MenuNode bar = shippedMenu(ids);
  EXPECT_EQ(bar.children[4].id, "__hearth_window_menu__");
  EXPECT_EQ(bar.children[5].id, "__hearth_help_menu__");

  std::set<std::string> seen;
  // The lambda is held in a std::function so it can call itself; a failed insert means the id was
  // already seen.
  std::function<void(const MenuNode&)> walk = [&](const MenuNode& node) {
    EXPECT_TRUE(seen.insert(node.id).second) << "duplicate id " << node.id;
    for (const auto& child : node.children) walk(child);
  };
  walk(bar);
  // A second menu from the same source keeps drawing new ids.
  const MenuNode again = shippedMenu(ids);
  // Only the first submenu and its first item are checked against the earlier ids.
  EXPECT_FALSE(seen.count(again.children[0].id));
  EXPECT_FALSE(seen.count(again.children[0].children[0].id));
}

TEST(DefaultMenu, AboutCarriesNameAndVersionOnly) {
  MenuIdSource ids;
  const MenuNode bar = shippedMenu(ids);
  const auto& about = bar.children[0].children[0];
  ASSERT_TRUE(about.about.has_value());
  EXPECT_EQ(about.about->name, "Morvelant");
  EXPECT_EQ(about.about->version, "0.1.0");
  EXPECT_FALSE(about.about->copyright.has_value());
  EXPECT_FALSE(about.about->authors.has_value());
  EXPECT_FALSE(about.about->shortVersion.has_value());
}

TEST(MenuLabels, MnemonicMarksAreStripped) {
  // A pair "&&" yields one literal "&" and a lone "&" is removed, keeping the character after it:
  // "&&&x" gives "&x", "a&" gives "a" and "&&&&" gives "&&".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"&Copy", "Copy"},     {"Cu&t", "Cut"},         {"Salt && Pepper", "Salt & Pepper"},
      {"&&&x", "&x"},        {"a&", "a"},             {"&&", "&"},
      {"plain", "plain"},    {"", ""},                {"&&&&", "&&"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(stripMnemonics(input), expected) << input;
}

TEST(MenuLabels, ExplicitLabelReplacesTheDefaultAndIsStripped) {
  MenuIdSource ids;
  // The explicit label replaces the default text, but Copy keeps its standard shortcut.
  const auto item = standardItem(StandardAction::Copy, ids, "App", std::string_view("Copy && &Keep"));
  EXPECT_EQ(item.label, "Copy & Keep");
  EXPECT_EQ(item.accelerator, cmd("c"));
  // With an empty app name the label keeps the space that comes before the name.
  EXPECT_EQ(standardItem(StandardAction::Quit, ids, "").label, "Quit ");
}

}  // namespace
}  // namespace mv
