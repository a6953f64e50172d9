/*
 * Checks the built-in language table and the functions that read it: the lookup of one key, the
 * filling of placeholders, the choice of plural form, command labels and the choice of a row from
 * a preference. The table tests read the rows directly, so that a missing translation is not
 * hidden by the fallback, while the others go through the current language. That language is state
 * shared by the whole process: a test that changes it has to put English back, because other tests
 * expect English without setting it.
 */
#include "ui/translate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace sketvane::ui {
namespace {

// Sets the interface language for one test and puts English back after.
class LanguageScope {
 public:
  // The code goes through the normal preference parsing, so a tag such as "es-MX" is accepted too
  // and selects "es-419". No system languages are passed, which keeps the result independent of
  // the machine that runs the test.
  explicit LanguageScope(std::string_view code) { parse_language_pref(code, std::nullopt); }
  // Runs on an early return from a failed ASSERT as well. It sets English, not the language that
  // was current before, so scopes must follow one another and not nest: after an inner scope ends,
  // the outer one's language is gone.
  ~LanguageScope() { parse_language_pref("en", std::nullopt); }
};

// The index is not checked, so it must be below kLanguageCount. The tests use it mainly to name
// the failing row in a message.
std::string_view code_of(std::size_t index) { return language_table()[index].code; }

TEST(LanguageTable, RowsAreInIndexOrderWithTheirFallbacks) {
  const auto table = language_table();
  const std::vector<std::string_view> codes = {"en", "de", "es", "es-419", "fr", "ja", "ko", "pt-BR", "zh-Hans"};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(table[i].code, codes[i]);
    // Only "es-419" (index 3) falls back to another translation, "es" (index 2). The rest name row
    // 0, and English names itself.
    EXPECT_EQ(table[i].fallback, i == 3 ? 2 : 0) << codes[i];
    EXPECT_EQ(table[i].draft, i != 0) << codes[i];
  }
  EXPECT_EQ(table[3].native_name, "Español (Latinoamérica)");
  // English holds no command labels because the registered label is already the English text. A
  // lookup by command id therefore finds nothing in this row, and the caller's label is shown.
  EXPECT_TRUE(table[0].labels.empty());
  EXPECT_TRUE(table[0].short_labels.empty());
}

// Collects the names into a set, so a translation may reorder or repeat its placeholders and still
// compare equal, but may not drop, add or rename one.
std::set<std::string> placeholder_names(std::string_view text) {
  std::set<std::string> out;
  // The next search starts right after the opening brace, not after the closing one, so that a
  // nested brace gets its turn. In "{{n}}" the brace at 0 meets another "{" first and yields
  // nothing; the one at 1 closes at 3 and yields "n".
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find_first_of("{}", open + 1);
    // Without a closing brace, or with another "{" before it, nothing is recorded, just as filling
    // would leave that text alone. The string is built by emplace because a string_view does not
    // convert to std::string implicitly.
    if (close != std::string_view::npos && text[close] == '}') out.emplace(text.substr(open + 1, close - open - 1));
  }
  return out;
}

// Every key of every row is an English key, every translation keeps the
// placeholders of its English text, and every plural pair of a language
// without a one form has none.
TEST(LanguageTable, RowsAgreeWithTheEnglishKeys) {
  const auto table = language_table();
  // Starts at 1 because English is the reference. The partial row "es-419" is included: whatever
  // it does hold must follow the same rules.
  for (std::size_t i = 1; i < table.size(); ++i) {
    for (const TranslationEntry& e : table[i].texts) {
      const auto english = translate(0, e.key);
      // Has to be an ASSERT: the lines below dereference the optional, and an empty one must end
      // the test first.
      ASSERT_TRUE(english) << code_of(i) << ": " << e.key;
      EXPECT_EQ(placeholder_names(e.value.other), placeholder_names(english->other)) << code_of(i) << ": " << e.key;
      // A plain text in one row and a pair in another would make the form shown for a count depend
      // on which row answers, so both must be of the same kind.
      EXPECT_EQ(e.value.plural, english->plural) << code_of(i) << ": " << e.key;
      const std::string_view code = code_of(i);
      if (code == "ja" || code == "ko" || code == "zh-Hans") { EXPECT_FALSE(e.value.has_one) << code << ": " << e.key; }
    }
  }
  // The full rows translate the same keys; "es" covers every one.
  EXPECT_EQ(table[2].texts.size(), table[0].texts.size());
  // Row 3 is left out because it need not be complete. The counts are exact, so a short label
  // added to or removed from one of these rows has to be matched in the others and in the number
  // here.
  for (std::size_t i : {1u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(table[i].short_labels.size(), 29u) << code_of(i);
  EXPECT_EQ(table[2].short_labels.size(), 31u);
}

// The entry a row holds itself, without its fallback.
const TranslationEntry* own_entry(const Language& row, std::string_view key) {
  // A linear search on purpose fits here: it finds the key even in a badly sorted list, so these
  // tests do not depend on the order that ListsAreStrictlySortedByBytes checks.
  const auto it = std::find_if(row.texts.begin(), row.texts.end(), [&](const TranslationEntry& e) { return e.key == key; });
  // The pointer leads into the list the row's span views, not into the row object, and is null
  // when the row itself lacks the key.
  return it == row.texts.end() ? nullptr : &*it;
}

// Every plural pair of the interface, with its English one form: the
// English row and every full row hold each one as a pair of their own.
TEST(LanguageTable, EveryPluralPairIsInEveryFullRow) {
  // Pairs whose two English forms are equal, such as "{n} added", still belong here, because other
  // languages inflect them: "es-419" has "1 agregado" but "4 agregados".
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"({n} warnings: some entries were skipped)", "({n} warning: some entries were skipped)"},
      {"Export {n} layers", "Export {n} layer"},
      {"Exported {name}; {n} kinds of content were left out", "Exported {name}; {n} kind of content was left out"},
      {"Exported {n} files", "Exported {n} file"},
      {"Files nobody opens for {n} days are deleted.", "Files nobody opens for {n} day are deleted."},
      {"Imported {n} new variables, updated {updated}", "Imported {n} new variable, updated {updated}"},
      {"Recovered {n} unsaved files after the app quit unexpectedly: save them to keep them",
       "Recovered an unsaved file after the app quit unexpectedly: save it to keep it"},
      {"Swapped {n} assets", "Swapped {n} asset"},
      {"Swapped {n} assets; {missed} had no match and still use the old library",
       "Swapped {n} asset; {missed} had no match and still use the old library"},
      {"and {n} more", "and {n} more"},
      {"{n} added", "{n} added"},
      {"{n} autosave versions", "{n} autosave version"},
      {"{n} changed", "{n} changed"},
      {"{n} columns", "{n} column"},
      {"{n} components", "{n} component"},
      {"{n} components and styles have newer versions", "{n} component or style has a newer version"},
      {"{n} conflicts to resolve", "{n} conflict to resolve"},
      {"{n} days ago", "{n} day ago"},
      {"{n} files", "{n} file"},
      {"{n} hours ago", "{n} hour ago"},
      {"{n} instances", "{n} instance"},
      {"{n} layers", "{n} layer"},
      {"{n} layers as one file", "{n} layer as one file"},
      {"{n} layers selected", "{n} layer selected"},
      {"{n} layers · {parts}", "{n} layer · {parts}"},
      {"{n} matches", "{n} match"},
      {"{n} minutes ago", "{n} minute ago"},
      {"{n} months ago", "{n} month ago"},
      {"{n} people joined", "{n} person joined"},
      {"{n} preferred components", "{n} preferred component"},
      {"{n} ready", "{n} ready"},
      {"{n} removed", "{n} removed"},
      {"{n} replies", "{n} reply"},
      {"{n} rows", "{n} row"},
      {"{n} styles", "{n} style"},
      {"{n} variables", "{n} variable"},
      {"{n} weeks ago", "{n} week ago"},
      {"{n} years ago", "{n} year ago"},
  };
  const auto table = language_table();
  for (const auto& [other, one] : pairs) {
    const TranslationEntry* english = own_entry(table[0], other);
    ASSERT_TRUE(english) << other;
    // Equality covers all four fields, so the English entry must have both flags set even where
    // its two texts are the same.
    EXPECT_EQ(english->value, (Translation{other, one, true, true})) << other;
    // Index 3 is skipped, since "es-419" may leave a pair to "es".
    for (std::size_t i : {1u, 2u, 4u, 5u, 6u, 7u, 8u}) {
      const TranslationEntry* e = own_entry(table[i], other);
      ASSERT_TRUE(e) << code_of(i) << ": " << other;
      // Only `plural` is required here. `has_one` differs by language: Japanese, Korean and
      // Chinese entries are pairs without a one form.
      EXPECT_TRUE(e->value.plural) << code_of(i) << ": " << other;
    }
  }
}

// Latin American Spanish says "Agregar" where Spain says "Añadir", here too.
TEST(LanguageTable, LatinAmericanSpanishAddsItsOwnWay) {
  // Looks in the row itself, because translate(3, …) would also succeed with the text of "es" and
  // so could not tell whether the row has its own.
  const TranslationEntry* e = own_entry(language_table()[3], "Add background behind overlay");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->value.other, "Agregar fondo detrás de la superposición");
  EXPECT_EQ(translate(2, "Add background behind overlay")->other, "Añadir fondo detrás de la superposición");
}

// Every text in which Latin American usage differs from Spain's is an entry
// of "es-419" itself and reads otherwise than the "es" one; so is every
// command label the row holds.
TEST(LanguageTable, LatinAmericanSpanishWordsItsOwnTexts) {
  // Long keys are split into adjacent literals that the language joins without a separator, so the
  // space at the end of a piece is part of the key. Keys match byte for byte, and losing that
  // space makes the lookup fail.
  const std::string_view keys[] = {
      "A collection of this file with these modes and variables: override their values per mode and add "
      "variables of its own",
      "A spring plays until it settles: its mass, stiffness and damping set how long",
      "Add a category",
      "Add a comment",
      "Add a description",
      "Add a frame (F) or a shape (R) to get started",
      "Add a layer or component to tile first",
      "Add a note for developers",
      "Add action",
      "Add actions for when no condition holds",
      "Add an annotation for developers",
      "Add another condition",
      "Add auto layout",
      "Add background behind overlay",
      "Add content to this slot",
      "Add dev resource",
      "Add effect",
      "Add export setting",
      "Add fill",
      "Add interaction",
      "Add layout grid",
      "Add library",
      "Add library file…",
      "Add max height",
      "Add max width",
      "Add min height",
      "Add min width",
      "Add mode",
      "Add new page",
      "Add or update collections from a variables JSON",
      "Add properties to make instances configurable",
      "Add reaction",
      "Add starting point",
      "Add stroke",
      "Add variant",
      "Add variant with a new value",
      "Added",
      "Added the library \"{name}\"",
      "Binary assets added",
      "Controller",
      "Couldn't reach {server}: showing what this computer remembers.",
      "Drag the stroke to add a width point",
      "Effect settings",
      "Enter",
      "Enter the address of a sketvane-server and press Browse to see the plugins it offers.",
      "Enter to save · Esc to cancel",
      "Export settings",
      "Forget on this computer",
      "Key/Gamepad",
      "Key/Gamepad {key}",
      "Layout grid settings",
      "Lines added",
      "No assets: no export settings, icons or images. Add export settings in the Design tab.",
      "No components yet. Select layers and press {keys}.",
      "No libraries yet. Add a .sketvane file that was published as a library, or paste a team library's "
      "link.",
      "PDF print settings",
      "Press a key…",
      "Prototype settings",
      "Remove export setting",
      "Replace mixed export settings",
      "Select a frame and add a starting point to present it as a flow.",
      "Selection box, {w} by {h} at {x}, {y}: arrows move it, Shift+arrows or {cmd}+arrows size it, Enter "
      "selects, Escape cancels",
      "Selection box: arrows move it, Shift+arrows or {cmd}+arrows size it, Enter selects, Escape cancels",
      "The files you shared or published online from this computer. They stay on their server until you "
      "remove them.",
      "This computer only",
      "This computer remembers the owner token, so the file can be managed from the home screen's Online "
      "list. Copy it to manage the file from somewhere else: it is a password for this file and won't be "
      "shown again.",
      "This server needs its key: add ?key=… to the address (`sketvane-server key` prints it on the server's "
      "machine).",
      "Type settings",
      "With the layers' export settings",
      "You'll get the shared file as a new tab and edit it together.",
      "{name} is forgotten on this computer; the file stays on {server}",
      "{n} added",
  };
  const auto table = language_table();
  for (std::string_view key : keys) {
    const TranslationEntry* own = own_entry(table[3], key);
    ASSERT_TRUE(own) << key;
    // This lookup falls back to English, so a result alone does not prove that "es" has the key.
    // The comparison with the key below does: an English fallback would return the key itself and
    // fail there.
    const auto spain = translate(2, key);
    ASSERT_TRUE(spain) << key;
    EXPECT_NE(spain->other, key) << "Spanish words it too: " << key;
    EXPECT_NE(own->value.other, spain->other) << key;
  }
  // Of those, the ones only the interface's menus, dialogs and messages
  // show are worded in every full row too.
  for (std::string_view key :
       {"Add library", "Add max height", "Add max width", "Add min height", "Add min width",
        "This server needs its key: add ?key=… to the address (`sketvane-server key` prints "
        "it on the server's machine)."}) {
    // Index 3 is absent because the loop above has already required these keys of it.
    for (std::size_t i : {1u, 2u, 4u, 5u, 6u, 7u, 8u})
      EXPECT_TRUE(own_entry(table[i], key)) << code_of(i) << ": " << key;
  }
  EXPECT_EQ(table[3].labels.size(), 26u);
  for (const TranslationEntry& label : table[3].labels) {
    const auto it = std::find_if(table[2].labels.begin(), table[2].labels.end(),
                                 [&](const TranslationEntry& e) { return e.key == label.key; });
    // A label found only in "es-419" would leave Spain's Spanish without a translation. One that
    // reads the same as in "es" would be redundant, since the fallback supplies it.
    ASSERT_NE(it, table[2].labels.end()) << label.key;
    EXPECT_NE(label.value.other, it->value.other) << label.key;
  }
  // The export settings read alike in the panel's texts and the commands' labels.
  LanguageScope es419("es-419");
  // Both sides return the English text when they find no entry, so equality shows only that panel
  // and command agree. That the text is really translated follows from the key list above, which
  // holds both export texts.
  EXPECT_EQ(command_label(false, "export.add", "Add export setting"), tr("Add export setting"));
  EXPECT_EQ(command_label(false, "export.remove", "Remove export setting"), tr("Remove export setting"));
  EXPECT_EQ(command_label(false, "collab.manageFile", "Manage published file"),
            "Administrar archivo publicado");
}

// The home screen's templates, its recents' order and the file managers'
// names are worded in Spanish; the other full rows show them in English.
TEST(LanguageTable, HomeScreenTextsAreSpanishAndEnglishElsewhere) {
  const std::string_view keys[] = {
      "A responsive product page: hero, features, figures, a quote and a footer",
      "A title, an agenda, a big figure, a chart and a closing slide",
      "A to Z",
      "An analytics screen on a grid: figures, charts drawn from vectors and a table",
      "Colour and text styles, Light and Dark variables, buttons, inputs and cards",
      "Dashboard",
      "Design system starter",
      "Four screens of a trail app with components and a prototype flow",
      "Greyscale components and two example screens to sketch a flow with",
      "Icon components on a 24 px grid with keylines and a size preview",
      "Icon set starter",
      "Landing page",
      "Mobile app",
      "Newest first",
      "Oldest first",
      "One announcement in five common sizes: square, portrait, story, link and banner",
      "Presentation slides",
      "Show in Explorer",
      "Show in Finder",
      "Social post sizes",
      "Wireframe kit",
      "Z to A",
  };
  // Every key must exist in English, be reworded in "es" and be absent from the other full rows.
  // When one of those rows gains a translation, its key no longer fits this list and the test
  // fails.
  const auto table = language_table();
  for (std::string_view key : keys) {
    ASSERT_TRUE(own_entry(table[0], key)) << key;
    const TranslationEntry* spanish = own_entry(table[2], key);
    ASSERT_TRUE(spanish) << key;
    EXPECT_NE(spanish->value.other, key) << key;
    for (std::size_t i : {1u, 4u, 5u, 6u, 7u, 8u}) {
      EXPECT_FALSE(own_entry(table[i], key)) << code_of(i) << ": " << key;
      // With no entry of its own, the row falls back to index 0, whose text for these keys is the
      // key itself.
      EXPECT_EQ(translate(i, key)->other, key) << code_of(i) << ": " << key;
    }
  }
  LanguageScope es("es");
  EXPECT_EQ(tr("Mobile app"), "Aplicación móvil");
  EXPECT_EQ(tr("Newest first"), "Más recientes primero");
}

// Texts the interface keeps in tables and label functions (the prototype's
// transitions and easings, the alignment grid's cells, the player's zoom
// modes, the selection header's plural kinds, the export options) and
// hands to tr when it draws them: each is in every full row, worded there.
TEST(LanguageTable, TextsDrawnFromTablesAreInEveryFullRow) {
  const std::string_view keys[] = {
      "Smart animate",        "Ease in and out back", "Custom spring",  "Scroll with parent",
      "Top center",           "After delay",          "Align top left", "Align bottom right",
      "Auto (space evenly)",  "Fill container",       "Left & right",   "Top left radius",
      "Refraction",           "Outline text",         "Fit to window",  "Zoom device to fill window",
      "Pixel preview 2x",     "Polygons",             "Component sets", "No colour variables fit here.",
      "In an instance, this comes from the main component",
  };
  const auto table = language_table();
  for (std::string_view key : keys) {
    ASSERT_TRUE(own_entry(table[0], key)) << key;
    for (std::size_t i : {1u, 2u, 4u, 5u, 6u, 7u, 8u}) {
      const TranslationEntry* e = own_entry(table[i], key);
      ASSERT_TRUE(e) << code_of(i) << ": " << key;
      // The key is the English text, so a translation that happens to be spelled like the English
      // cannot be listed here.
      EXPECT_NE(e->value.other, key) << code_of(i) << ": " << key;
    }
  }
  struct Case {
    std::string_view language, key, shown;
  };
  const Case cases[] = {
      {"de", "Smart animate", "Intelligente Animation"},
      {"de", "Align top left", "Oben links ausrichten"},
      {"de", "Rectangles", "Rechtecke"},
      {"de", "Top left radius", "Radius oben links"},
      {"es", "Fit device to window", "Ajustar el dispositivo a la ventana"},
      {"es", "Custom spring", "Resorte personalizado"},
      {"es-419", "Outline text", "Contornear el texto"},
      {"ja", "Ease in", "イーズイン"},
      {"ja", "Scroll with parent", "親と一緒にスクロール"},
      {"zh-Hans", "Space evenly", "平均分布"},
  };
  for (const Case& c : cases) {
    // Ends with each pass of the loop, so English is back before the next case sets its language.
    LanguageScope scope(c.language);
    EXPECT_EQ(tr(c.key), c.shown) << c.language << ": " << c.key;
  }
  // The panel menus' commands read as the menu bar names them.
  LanguageScope de("de");
  EXPECT_EQ(command_label(false, "view.zoomSelection", "Zoom to selection"), "Auf Auswahl zoomen");
  EXPECT_EQ(command_label(false, "distribute.horizontal", "Distribute horizontal spacing"), "Horizontal verteilen");
}

// The start's notice of recovery copies it could not reopen has its one
// form where the language has one and fills the folder in.
TEST(TrPlural, CopiesThatCouldNotBeReopened) {
  // This is the other form, and it is the lookup key for a count of 1 too. The one form is stored
  // in the entry and cannot be used to find it.
  const std::string_view key =
      "{n} unsaved copies couldn't be reopened after the app quit unexpectedly: they are kept in {folder}";
  const Placeholders folder = {{"folder", std::string("/r")}};
  // The one form contains no {n}, so the count selects the sentence without appearing in it.
  EXPECT_EQ(tr_plural(key, 1, folder),
            "An unsaved copy couldn't be reopened after the app quit unexpectedly: it is kept in /r");
  EXPECT_EQ(tr_plural(key, 2, folder),
            "2 unsaved copies couldn't be reopened after the app quit unexpectedly: they are kept in /r");
  {
    // The inner block ends this scope before the Japanese one begins. If both lived to the end of
    // the test body, their order would still matter, as each destructor sets English.
    LanguageScope fr("fr");
    EXPECT_EQ(tr_plural(key, 1, folder), "Une copie non enregistrée n'a pas pu être rouverte après une fermeture "
                                         "inattendue de l'application : elle est conservée dans /r");
  }
  LanguageScope ja("ja");
  // Japanese has no one form, so even a count of 1 takes the other form, which does show the
  // number.
  EXPECT_EQ(tr_plural(key, 1, folder),
            "アプリが予期せず終了した後、未保存のコピー 1 個を再び開けませんでした。/r に保管されています");
}

TEST(LanguageTable, ListsAreStrictlySortedByBytes) {
  for (const Language& row : language_table()) {
    for (auto list : {row.texts, row.labels, row.short_labels}) {
      // The negated comparison looks for a neighbour pair that is not strictly ascending, so equal
      // keys are caught as well as wrong order. Binary search needs the order, and the size
      // comparison between "es" and English means equal key sets only if no key occurs twice.
      EXPECT_TRUE(std::adjacent_find(list.begin(), list.end(), [](const auto& a, const auto& b) {
                    return !(a.key < b.key);
                  }) == list.end())
          << row.code;
    }
  }
}

TEST(Translate, FallsBackThroughTheRowsFallbackThenEnglish) {
  // "Controller" differs in es-419; "Copy" comes from es; a key only English
  // has (its context form) comes from English.
  EXPECT_EQ(translate(3, "Controller")->other, "Control");
  // The fallback runs one way: "es-419" may borrow from "es", but its own wording "Control" does
  // not reach "es".
  EXPECT_EQ(translate(2, "Controller")->other, "Mando");
  EXPECT_EQ(translate(3, "Copy")->other, "Copiar");
  EXPECT_EQ(translate(3, "Fill|sizing")->other, "Rellenar");
  // An index past the last row is not an error; the lookup starts at English.
  EXPECT_EQ(translate(99, "Copy")->other, "Copy");
  EXPECT_FALSE(translate(1, "no such key"));
  EXPECT_FALSE(translate(99, "no such key"));
}

TEST(Tr, ContextKeysAndUnknownKeys) {
  // The part after "|" separates meanings of one English word and is not shown. It lets German
  // render "Open|comments" as "Offen", an adjective, without settling how "Open" reads elsewhere.
  EXPECT_EQ(tr("Fill|sizing"), "Fill");
  EXPECT_EQ(tr("Open|comments"), "Open");
  EXPECT_EQ(tr("never seen {name}"), "never seen {name}");
  // Placeholders are filled even when the table lacks the text, because filling works on whatever
  // `tr` returns.
  EXPECT_EQ(tr_fill("never seen {name}", {{"name", "x"}}), "never seen x");
  LanguageScope de("de");
  EXPECT_EQ(tr("Fill|sizing"), "Füllen");
  EXPECT_EQ(tr("Join|stroke"), "Ecke");
  EXPECT_EQ(tr("Light|glass"), "Licht");
  EXPECT_EQ(tr("Open|comments"), "Offen");
  EXPECT_EQ(tr("Missing layer"), "Fehlende Ebene");
  // A plural pair gives its other form.
  EXPECT_EQ(tr("{n} layers"), "{n} Ebenen");
}

TEST(FillPlaceholders, Cases) {
  struct Case {
    std::string_view text;
    Placeholders pairs;
    std::string_view expected;
  };
  // A name ends at the first brace after its "{". In "{{n}}" the outer braces stay and the inner
  // {n} becomes 5, giving "{5}"; "{na}me}" gives "N" followed by "me}". Stray or unclosed braces
  // are copied, and an empty name is valid if a pair has it.
  const Case cases[] = {
      {"{a} and {b}", {{"a", "1"}}, "1 and {b}"},
      {"{{n}}", {{"n", "5"}}, "{5}"},
      {"no braces", {{"n", "5"}}, "no braces"},
      {"{n}{n}", {{"n", "7"}, {"n", "8"}}, "77"},  // the first pair wins
      {"open { only", {{" only", "x"}}, "open { only"},
      {"}{x}{", {{"x", "é"}}, "}é{"},
      {"{}", {{"", "empty"}}, "empty"},
      {"{na}me}", {{"na", "N"}}, "Nme}"},
      {"", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_placeholders(c.text, c.pairs), c.expected) << c.text;
}

TEST(TrPlural, FormsPerLanguageRule) {
  struct Case {
    std::string_view language;
    std::uint64_t n;
    std::string_view expected;
  };
  // Zero tells the rules apart: French and Brazilian Portuguese use the one form for 0 and 1,
  // while English and German use it for 1 alone. Japanese, Korean and Chinese use the other form
  // for every count.
  const Case cases[] = {
      {"en", 1, "Export 1 layer"},       {"en", 0, "Export 0 layers"},         {"en", 2, "Export 2 layers"},
      {"fr", 0, "Exporter 0 calque"},    {"fr", 1, "Exporter 1 calque"},       {"fr", 2, "Exporter 2 calques"},
      {"pt-BR", 0, "Exportar 0 camada"}, {"de", 0, "0 Ebenen exportieren"},    {"de", 1, "1 Ebene exportieren"},
      {"ja", 1, "1 個のレイヤーを書き出し"}, {"ko", 1, "레이어 1개 내보내기"}, {"zh-Hans", 0, "导出 0 个图层"},
      {"es-419", 1, "Exportar 1 capa"},
  };
  for (const Case& c : cases) {
    LanguageScope scope(c.language);
    EXPECT_EQ(tr_plural("Export {n} layers", c.n), c.expected) << c.language << " " << c.n;
  }
}

TEST(TrPlural, CountPairComesFirstAndOtherPairsFill) {
  // The count's own pair stands before the caller's, and the first pair of a name wins, so the 99
  // is ignored.
  EXPECT_EQ(tr_plural("{n} layers", 3, {{"n", "99"}}), "3 layers");
  EXPECT_EQ(tr_plural("Saved {name}", 3, {{"name", "a.sketvane"}}), "Saved a.sketvane");
  // With no entry for the key, the key itself serves as the text for any count, and both the count
  // and the caller's pairs are still filled in.
  EXPECT_EQ(tr_plural("{n} unknown {x}", 1, {{"x", "y"}}), "1 unknown y");
  // The one form of a recovery notice leaves the count out.
  EXPECT_EQ(tr_plural("Recovered {n} unsaved files after the app quit unexpectedly: save them to keep them", 1),
            "Recovered an unsaved file after the app quit unexpectedly: save it to keep it");
  // es-419 has its own "{n} added", with a one form.
  LanguageScope scope("es-MX");
  EXPECT_EQ(tr_plural("{n} added", 1), "1 agregado");
  EXPECT_EQ(tr_plural("{n} added", 4), "4 agregados");
}

TEST(TrPlural, TwoFormCallForTextsTheTableLacks) {
  EXPECT_EQ(tr_plural("{n} widgets", "{n} widget", 1), "1 widget");
  // This overload takes a signed count. Minus one is not treated as one, so it gets the other
  // form.
  EXPECT_EQ(tr_plural("{n} widgets", "{n} widget", -1), "-1 widgets");
  LanguageScope fr("fr");
  // The English forms are chosen by the current language's rule: French counts 0 as one, hence "0
  // widget", where English would give "0 widgets".
  EXPECT_EQ(tr_plural("{n} widgets", "{n} widget", 0), "0 widget");
  // The table has this key, so its forms win and the caller's one form is not used.
  EXPECT_EQ(tr_plural("{n} layers", "ignored", 0), "0 calque");
}

TEST(CommandLabel, ShortFullFallbackAndEllipsis) {
  // The two overloads take the id and the flag in opposite order. This one returns nothing when no
  // label is found; the one with the English label always returns a text.
  EXPECT_FALSE(command_label("bool.union", false));
  EXPECT_EQ(command_label(true, "bool.union", "Union selection"), "Union selection");
  {
    LanguageScope de("de");
    EXPECT_EQ(command_label(true, "select.sameFill", "Select same fill"), "Füllung");
    EXPECT_EQ(command_label(false, "select.sameFill", "Select same fill"), "Gleiche Füllung auswählen");
    EXPECT_EQ(command_label(false, "bool.union", "Union selection"), "Auswahl vereinigen");
    EXPECT_EQ(command_label(true, "bool.union", "Union selection"), "Vereinigen");
    // No short label: the full one.
    EXPECT_EQ(command_label(true, "edit.copy", "Copy"), "Kopieren");
    // An id that no row knows gives back the registered label unchanged.
    EXPECT_EQ(command_label(false, "no.such", "Registry label"), "Registry label");
    // The registry's label ends in "…": so does the translation.
    EXPECT_EQ(command_label(false, "file.saveAs", "Save as…"), "Speichern unter…");
  }
  LanguageScope es419("es-419");
  EXPECT_EQ(command_label(false, "fill.add", "Add fill"), "Agregar relleno");
  EXPECT_EQ(command_label(false, "edit.copy", "Copy"), "Copiar");
  // The "x" stands in for the registered label and would appear if neither Spanish row had a label
  // for this command.
  EXPECT_EQ(command_label(true, "view.outlinesObjectBounds", "x"), "Límites de objetos");
}

TEST(ParseLanguagePref, ChoosesTheRow) {
  struct Case {
    std::string_view preference;
    std::optional<std::string_view> system;
    std::string_view expected;
  };
  // Tags are tried in order until one fits a row. "zh-TW" and "zh-Hant-CN" fit none, as the only
  // Chinese row is Simplified, so the next tag decides; "zh-Hans-HK" fits by its script. Tags
  // ignore case, but the word "system" does not: "System" is read as an unknown tag, so "de-DE" is
  // not consulted and English results. Empty or malformed items are skipped.
  const Case cases[] = {
      {"system", "de-DE,en-US", "de"},
      {"system", std::nullopt, "en"},
      {"system", "", "en"},
      {"", "ko-KR", "ko"},
      {"System", "de-DE", "en"},  // read as a language list
      {"zh-TW,ja", std::nullopt, "ja"},
      {"zh-Hant-CN,fr", std::nullopt, "fr"},
      {"zh-Hans-HK", std::nullopt, "zh-Hans"},
      {"zh-CN", std::nullopt, "zh-Hans"},
      {"ZH", std::nullopt, "zh-Hans"},
      {"es-MX", std::nullopt, "es-419"},
      {"es-US", std::nullopt, "es-419"},
      {"es_419", std::nullopt, "es-419"},
      {"es-ES", std::nullopt, "es"},
      {"pt-PT", std::nullopt, "pt-BR"},
      {"en_US.UTF-8", std::nullopt, "en"},
      {"de_DE@euro", std::nullopt, "de"},
      {" fr , de", std::nullopt, "fr"},
      {"xx,yy", std::nullopt, "en"},
      {",,-x,ja", std::nullopt, "ja"},
      {"PT-br", std::nullopt, "pt-BR"},
  };
  for (const Case& c : cases) {
    // Choosing does not store anything, so these cases need no LanguageScope.
    EXPECT_EQ(code_of(choose_language(c.preference, c.system)), c.expected) << "'" << c.preference << "'";
  }
  // Sets the language without a scope, so the call below has to put English back for later tests.
  // The check between them is an EXPECT, which lets that call run even when it fails.
  parse_language_pref("ja", std::nullopt);
  EXPECT_EQ(code_of(current_language()), "ja");
  parse_language_pref("en", std::nullopt);
  EXPECT_EQ(current_language(), 0u);
}

}  // namespace
}  // namespace sketvane::ui
