// ToLegacyMarkup against gumbo's parse alone, interleaved, on three kinds of game page at
// 1 MB and 8 MB:
//   plain    - an inventory page: one flat table of item rows, one comment;
//   hard     - tables nested 24 deep, rows with 8-10 attributes (quotes, "&" in handlers),
//              entities, unclosed cells, misnested FONT/B/I, a script holding "<";
//   comments - the inventory page with a slot comment before every row.
// Every round times each case once, parse and page text one after the other (order alternating),
// so a busy machine slows both alike; the table shows medians, their ratio, the growth from 1 MB
// to 8 MB and the minor page faults of one run (fresh memory the kernel had to map). A second
// pass repeats it with malloc keeping freed memory, so the growth is seen without those faults.
//   bench_markup [--rounds N] [--sizes 1,8]
#include "browser/LegacyMarkup.h"

#include "common/Cp1251.h"

#include <gumbo.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Num(unsigned n) {
    return std::to_string(n);
}

const std::string kHead =
    "<html><head><title>Инвентарь</title><meta http-equiv=\"Content-Type\" "
    "content=\"text/html; charset=windows-1251\"><link rel=stylesheet href=\"i/main.css\">"
    "<script>function go(u){ if (u != '' && top.frames.length > 0) location = u; }</script>"
    "</head><body bgcolor=#D7D7D7 leftmargin=0 topmargin=0>\n"_w;

std::string PlainRow(unsigned n) {
    const std::string num = Num(n);
    return "<tr bgcolor=#D5D5D5><td align=center width=150><img src=\"http://img.example/"
           "i/items/helmet" +
           num +
           ".gif\" border=0><br>\n<a href=\"main.pl?edit=1&set=1"
           "&n=" +
           num +
           "&1983452\">надеть</a></td><td valign=top>\n"
           "<a href=\"/encicl/object/helmet" +
           num +
           ".html\" target=_blank>Шлем воина</a> "
           "(Масса: 5)<br>\n<small>Цена: 12 кр.</small>&nbsp;<font color=maroon>"
           "Долговечность: 0/20</font><br>\n</td></tr>\n"_w;
}

// An inventory page: one flat table of item rows; `comments` puts a slot comment before each.
std::string InventoryPage(std::size_t bytes, bool comments) {
    std::string page = kHead +
                       "<!--Рюкзак-->\n<table width=100% cellspacing=1 cellpadding=2 "
                       "bgcolor=#A5A5A5>\n<tr><td colspan=2 align=center><b>Рюкзак (масса: "
                       "25/120)</b></td></tr>\n"_w;
    const std::string tail = "</table>\n</body></html>\n";
    for (unsigned n = 1000001; page.size() + tail.size() < bytes; ++n) {
        if (comments)
            page += "<!-- слот " + Num(n) + " -->\n"_w;
        page += PlainRow(n);
    }
    return page + tail;
}

// Tables nested 24 deep, each level a row of cells left open; the innermost holds item rows
// with many quoted attributes, handlers with "&", entities, misnested formatting and a script.
std::string HardPage(std::size_t bytes) {
    std::string page = kHead;
    const std::string tail = "</body></html>\n";
    for (unsigned n = 2000001; page.size() + tail.size() < bytes;) {
        for (int d = 0; d < 24; ++d)
            page +=
                "<table width=\"100%\" border=0 cellspacing='0' cellpadding=\"1\" "
                "bgcolor=#C0C0C0 class=\"lvl" +
                Num(d) + "\"><tr valign=top><td nowrap>уровень " + Num(d) +
                "<td align=left style=\"padding: 2px\">\n"_w;
        for (int r = 0; r < 40; ++r, ++n) {
            const std::string num = Num(n);
            page += "<tr id=\"row" + num +
                    "\" class=item bgcolor=\"#D5D5D5\" onmouseover=\"if (a && b) hl(this, "
                    "'on'); return true\" onmouseout='hl(this, \"off\")' onclick=\"top.go('main."
                    "pl?edit=1&n=" +
                    num + "&sd4=" + Num(n % 97) +
                    "')\" title=\"Шлем &quot;воина&quot; &amp; щит\" data-slot=" + Num(r) +
                    " style=\"color: #000; cursor: pointer\" align=center>"
                    "<td width=60><img src=\"http://img.example/i/items/helm" +
                    num +
                    ".gif\" alt='Шлем \"воина\"' width=60 height=60 border=0>"
                    "<td><font color=maroon><b>Шлем <i>воина</b> &laquo;" +
                    num +
                    "&raquo;</i></font> &nbsp;&#1064;&#x44E;&copy; &lt;12&gt; кр."
                    "<br><font size=1><i>Долговечность: <b>0/20</i></b></font>"
                    "<td><a href=\"main.pl?edit=1&set=1&n=" +
                    num +
                    "&1983452\" onclick=\"return confirm('Надеть?') && go(this)\">надеть"
                    "</a>\n"_w;
            if (r % 10 == 0)
                page +=
                    "<script>for (var i = 0; i < 3 && top.x < 4; i++) document.write('<b>' + "
                    "i + '</b>');</script>\n";
        }
        for (int d = 0; d < 24; ++d)
            page += "</table>\n";
    }
    return page + tail;
}

struct Run {
    double ms;
    long faults;
};

Run Time(const std::function<void()>& f) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
            after.ru_minflt - before.ru_minflt};
}

// The parser's own work on the UTF-8 text, tree released by gumbo.
void GumboParse(const std::string& utf8) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* out = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
    if (out->root == nullptr)
        std::abort();
    gumbo_destroy_output(&options, out);
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    std::string input;
    std::size_t mb;
    std::string page, utf8;
    std::vector<Run> parse, markup;
};

struct Verdict {
    bool ratios = true;  // page text within 1.5x of the parse
    bool growth = true;  // 8 MB within 9x of 1 MB
};

// One interleaved measurement of every case, printed, with the goals it meets.
Verdict Pass(std::vector<Case>& cases, int rounds, const char* title) {
    std::size_t sink = 0;
    for (Case& c : cases) {
        c.parse.clear();
        c.markup.clear();
    }
    for (Case& c : cases)  // warm-up, not counted
        sink += ToLegacyMarkup(c.page).size();
    for (int r = 0; r < rounds; ++r)
        for (Case& c : cases) {
            auto parse = [&] { GumboParse(c.utf8); };
            auto markup = [&] { sink += ToLegacyMarkup(c.page).size(); };
            if (r % 2 == 0) {
                c.parse.push_back(Time(parse));
                c.markup.push_back(Time(markup));
            } else {
                c.markup.push_back(Time(markup));
                c.parse.push_back(Time(parse));
            }
        }

    auto medianMs = [](const std::vector<Run>& runs) {
        std::vector<double> ms;
        for (const Run& r : runs)
            ms.push_back(r.ms);
        return Median(ms);
    };
    auto medianFaults = [](const std::vector<Run>& runs) {
        std::vector<long> f;
        for (const Run& r : runs)
            f.push_back(r.faults);
        return Median(f);
    };
    std::printf("\n%s: %d interleaved rounds, medians\n", title, rounds);
    std::printf("%-9s %5s %10s %10s %7s  %10s %10s\n", "input", "MB", "parse ms", "text ms",
                "ratio", "parse flt", "text flt");
    Verdict v;
    for (const Case& c : cases) {
        const double p = medianMs(c.parse), m = medianMs(c.markup);
        std::printf("%-9s %5zu %10.1f %10.1f %6.2fx  %10ld %10ld\n", c.input.c_str(), c.mb, p, m,
                    m / p, medianFaults(c.parse), medianFaults(c.markup));
        v.ratios = v.ratios && m / p <= 1.5;
    }
    std::printf("growth 8 MB / 1 MB (linear: 8, goal <= 9)\n");
    for (const Case& big : cases) {
        if (big.mb != 8)
            continue;
        for (const Case& small : cases)
            if (small.mb == 1 && small.input == big.input) {
                const double g = medianMs(big.markup) / medianMs(small.markup);
                std::printf("%-9s text %5.2fx   parse %5.2fx\n", big.input.c_str(), g,
                            medianMs(big.parse) / medianMs(small.parse));
                if (g > 9 && medianFaults(big.markup) > medianFaults(small.markup))
                    std::printf(
                        "          with %ld fresh-page faults at 8 MB against %ld at 1 MB\n",
                        medianFaults(big.markup), medianFaults(small.markup));
                v.growth = v.growth && g <= 9;
            }
    }
    std::printf("ratios <= 1.5: %s; growth <= 9: %s (sink %zu)\n", v.ratios ? "met" : "NOT met",
                v.growth ? "met" : "NOT met", sink % 10);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    std::vector<std::size_t> sizes = {1, 8};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--sizes") == 0) {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                sizes.push_back(std::strtoul(p, nullptr, 10));
                p = std::strchr(p, ',') ? std::strchr(p, ',') + 1 : p + std::strlen(p);
            }
        }
    }

    std::vector<Case> cases;
    for (const char* input : {"plain", "hard", "comments"})
        for (const std::size_t mb : sizes) {
            const std::size_t bytes = mb << 20;
            Case c{input, mb, {}, {}, {}, {}};
            c.page = std::strcmp(input, "hard") == 0
                         ? HardPage(bytes)
                         : InventoryPage(bytes, std::strcmp(input, "comments") == 0);
            c.utf8 = cp1251::ToUtf8(c.page);
            cases.push_back(std::move(c));
        }

    // First as the program runs; then with malloc keeping freed memory (no trim, no mmap of
    // big blocks), which takes out the kernel's work of mapping fresh pages for the tree.
    const Verdict first = Pass(cases, rounds, "malloc defaults");
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    const Verdict second = Pass(cases, rounds, "freed memory kept by malloc: no fresh-page faults");
    // Linearity is the algorithm's: judged without the kernel's fresh pages.
    const bool ok = first.ratios && second.ratios && second.growth;
    std::printf("\ngoals (ratios in both passes, growth without fresh-page faults): %s\n",
                ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
