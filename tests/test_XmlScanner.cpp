// The streaming XML scanner of the workbook reader: the same events whatever the size of
// the pieces the document arrives in (every construct also cut at every byte), damage
// refused also when it is cut, and the helpers for entities, escapes and attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/core/workbook/XmlScanner.h"

namespace tessaline::workbook {
namespace {

// Hands the document over in pieces of at most `piece` bytes.
TPartReader PiecesOf(const std::string& doc, size_t piece) {
    // The reader keeps a reference to doc, so doc must outlive it. `at` counts the bytes handed
    // out so far, and once all are given each call returns 0. For example, 10 bytes in pieces of 4
    // come back as 4, 4, 2 and then 0.
    return [&doc, piece, at = size_t{0}](char* out, size_t size) mutable -> long long {
        const size_t n = std::min({size, piece, doc.size() - at});
        std::memcpy(out, doc.data() + at, n);
        at += n;
        return static_cast<long long>(n);
    };
}

// The events as one line each; text decoded, and text that arrives in parts joined.
bool Scan(const TPartReader& read, std::string& log) {
    log.clear();
    // Text can come in several events. inText puts one "T:" before a run of them and ends it with
    // a newline at the next tag event. CDATA is copied raw, while other text has its entities
    // decoded.
    bool inText = false;
    return ScanXml(read, [&](const XmlEvent& ev) {
        if (ev.kind == XmlEvent::Text) {
            if (!inText) log += "T:";
            inText = true;
            if (ev.cdata)
                log.append(ev.text);
            else
                AppendDecoded(log, ev.text);
            return true;
        }
        if (inText) log += "\n";
        inText = false;
        if (ev.kind == XmlEvent::Start)
            log += "S:" + std::string(ev.name) + "[" + std::string(ev.attrs) + "]" + (ev.empty ? "/" : "") +
                   "\n";
        else if (ev.kind == XmlEvent::End)
            log += "E:" + std::string(ev.name) + "\n";
        return true;
    });
}

TEST(XmlScanner, SameEventsWhereverThePiecesEnd) {
    const std::string doc =
        "<?xml version=\"1.0\"?>\n"
        "<x:sheet xmlns:x=\"urn:x\"><!-- a -- comment > with -> marks -->"
        "<c r=\"A1\" f='a>b' g=\"it's\"><v>1 &amp; 2 &lt;&#233;&#x20AC;&unknown; &amp</v></c>"
        "<e/><e a=\"1\" /><t><![CDATA[<raw> ]] ]>]]></t><?pi stays ?>"
        "<long>" +
        std::string(100, 'a') + "&quot;" + std::string(30, 'b') + "&#38&#x41;" + "</long ></x:sheet>";
    // Neither the XML declaration, the comment nor the processing instruction gives an event, but
    // the newline after the declaration does, as an empty-looking T line. Names lose their prefix,
    // attributes are kept raw with their leading space, and an empty element gives a start marked
    // "/" and then an end. Entities that are unknown or lack a semicolon stay as written.
    const std::string expected =
        "T:\n\n"
        "S:sheet[ xmlns:x=\"urn:x\"]\n"
        "S:c[ r=\"A1\" f='a>b' g=\"it's\"]\n"
        "S:v[]\n"
        "T:1 & 2 <\u00e9\u20ac&unknown; &amp\n"
        "E:v\n"
        "E:c\n"
        "S:e[]/\n"
        "E:e\n"
        "S:e[ a=\"1\" ]/\n"
        "E:e\n"
        "S:t[]\n"
        "T:<raw> ]] ]>\n"
        "E:t\n"
        "S:long[]\n"
        "T:" +
        std::string(100, 'a') + "\"" + std::string(30, 'b') + "&#38&#x41;\n" +
        "E:long\n"
        "E:sheet\n";
    std::string whole;
    ASSERT_TRUE(Scan(ReaderOf(doc), whole));
    EXPECT_EQ(whole, expected);
    // Pieces of 1 to 40 bytes put a cut at every byte of each short construct.
    for (size_t piece = 1; piece <= 40; ++piece) {
        std::string log;
        EXPECT_TRUE(Scan(PiecesOf(doc, piece), log)) << piece;
        EXPECT_EQ(log, expected) << "pieces of " << piece;
    }
}

// Each document must fail both whole and in pieces of 1 to 8 bytes: unclosed comment, CDATA,
// instruction, quote or tag, a DOCTYPE, or a space after '<'.
TEST(XmlScanner, DamageIsRefusedWhereverItIsCut) {
    const char* const damaged[] = {
        "<a><!-- never closed</a>",
        "<a><![CDATA[never closed</a>",
        "<a><?pi never closed</a>",
        "<a><b attr=\"never closed></b></a>",
        "<a><b",
        "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>",
        "<a>< b/></a>",
    };
    for (const char* doc : damaged) {
        const std::string text(doc);
        std::string log;
        EXPECT_FALSE(Scan(ReaderOf(text), log)) << doc;
        for (size_t piece = 1; piece <= 8; ++piece) EXPECT_FALSE(Scan(PiecesOf(text, piece), log)) << doc;
    }
}

// A read that returns -1 fails the scan. A handler that returns false ends it at once, so the
// third start is never seen.
TEST(XmlScanner, AFailedReadOrAHandlerThatStopsEndsTheScan) {
    std::string log;
    EXPECT_FALSE(Scan([](char*, size_t) -> long long { return -1; }, log));
    const std::string doc = "<a><b/><c/></a>";
    int starts = 0;
    EXPECT_FALSE(ScanXml(ReaderOf(doc), [&starts](const XmlEvent& ev) {
        starts += ev.kind == XmlEvent::Start;
        return starts < 2;
    }));
    EXPECT_EQ(starts, 2);
}

// FindAttr matches the local name and allows spaces around '=', but fails on a quote that is never
// closed.
TEST(XmlScanner, Helpers) {
    std::string_view value;
    ASSERT_TRUE(FindAttr(" r=\"A1\" x:t = 's' s=\"2\"", "t", value));
    EXPECT_EQ(value, "s");
    EXPECT_FALSE(FindAttr(" r=\"A1\"", "s", value));
    EXPECT_FALSE(FindAttr(" r=\"A1", "r", value));
    EXPECT_EQ(LocalName("x:row"), "row");

    // "&#0;" becomes U+FFFD, while bad hex and a lone '&' stay as written. "_x005F_" gives '_',
    // and the "x0041_" after it is not decoded again. "_x12_" has too few digits and stays.
    std::string text;
    AppendDecoded(text, "&#0;&#xZZ;&gt;&");
    EXPECT_EQ(text, "\uFFFD&#xZZ;>&");
    std::string escaped = "a_x000D__x000a_b_x005F_x0041_ _x12_";
    DecodeEscapes(escaped);
    EXPECT_EQ(escaped, "a\r\nb_x0041_ _x12_");
}

}  // namespace
}  // namespace tessaline::workbook
