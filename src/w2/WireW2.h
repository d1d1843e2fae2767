// W2 and what opens pages in it: the contacts of "БКовцы", the information links, the main
// browser's new windows, the toolbar label and Tab.
#pragma once

class Contacts;
class InfoLinks;
class ShellHost;
class W2Window;

struct W2Feature {
    W2Window* w2 = nullptr;
    Contacts* contacts = nullptr;
    InfoLinks* links = nullptr;
};

W2Feature WireW2(ShellHost& host);
