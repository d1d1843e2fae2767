#include "app/ShellContext.h"
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "talvik/TalvikImports.h"
#include "w2/Contacts.h"
#include "w2/InfoLinks.h"
#include "w2/Unit2.h"

void WireW2(TForm1& form) {
    ShellContext& ctx = form.Context();
    auto* contacts = new Contacts(ctx, form.PanelHost(), &form);
    auto* links = new InfoLinks(ctx, &form);
    contacts->AddTo(form.MenuN4());
    links->AddTo(form.MenuN3(), contacts->FindChar());
    form.Startup().loadContactsMenu = [contacts] { contacts->LoadContactsMenu(); };

    auto bd1dll = [](const std::string& page, const char* key) {
        return int(talvik::Strength(page, key));
    };
    auto* w2 = new TForm2(ctx, *contacts, *links, bd1dll, &form);
    ctx.hooks.showW2 = [w2] { w2->ShowW2(); };
    ctx.hooks.hideW2 = [w2] { w2->hide(); };
}
