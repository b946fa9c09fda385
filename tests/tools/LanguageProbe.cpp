// Prints the language the app would launch in, from this process's locale
// variables and the user defaults in $HOME: Qt reads the variables once per
// process, so each setting is tried in a process of its own.

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <iostream>

int main() {
    std::cout << qvn::toString(qvn::launchLanguage(qvn::appUserDefaults())) << "\n";
    return 0;
}
