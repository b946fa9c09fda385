#pragma once
// The app's texts in the language chosen at launch. English needs no table;
// Simplified Chinese comes from the translation compiled into the program
// (the "Quorvane" context), so the app, the tests and the snapshot tool all
// read the same one. The language never changes while the app runs.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"
#include "platform/UserDefaults.hpp"

#include <QString>
#include <QTranslator>

namespace qvn {

// The language to run in: the stored preference's order, then the system's
// interface languages (QLocale::system(), read once per process).
AppLanguage launchLanguage(const platform::UserDefaults& defaults);

// Loads the table of `language` into `translator`; false for English, which
// has none.
bool loadTranslation(QTranslator& translator, AppLanguage language);

// Loads the table of the launch language from the app's user defaults and
// installs it in the running application, which must exist; `translator`
// must outlive every lookup.
void installLaunchTranslation(QTranslator& translator);

// A key looked up in the tables and then filled; verbatim text as it stands.
QString uiString(const UIText& text);

} // namespace qvn
