// mirelo-help: shows the shipped help file with working links, says plainly what is wrong with a
// file it cannot show, takes the focus, closes with Esc or Ctrl+W, and runs as its own program.
#include "tools/mirelo-help/help_viewer.h"
#include "tools/mirelo-help/single_viewer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTranslator>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

// Readable failure output for texts and paths.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using mirelo::tools::help::HelpViewer;

// One run of link text. The position counts characters in the document, not pixels, so it stays
// right when the view scrolls or is laid out again.
struct Link {
    QString href;
    int position = -1;  // the middle of the link's text in the document
};

// Walks the document block by block and, inside each block, fragment by fragment. A fragment is a
// run of text with one format, so a link with mixed formatting yields several entries with the
// same href, and the list size counts fragments rather than anchors.
QList<Link> linksOf(const QTextDocument& doc) {
    QList<Link> links;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            // A fragment at position 40 with 5 characters gives 40 + 5 / 2 = 42. Aiming at the
            // middle keeps a click clear of the link's edges.
            if (!href.isEmpty()) links.append({href, fragment.position() + fragment.length() / 2});
        }
    return links;
}

// Collects the names a "#name" link can jump to. They come from the character formats of text
// fragments, without the leading '#'; the set folds together a name carried by several fragments.
QSet<QString> anchorNamesOf(const QTextDocument& doc) {
    QSet<QString> names;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QString& name : it.fragment().charFormat().anchorNames()) names.insert(name);
    return names;
}

// Clicks the first link to `href` as the player would, with the mouse.
bool clickLink(HelpViewer& viewer, const QString& href) {
    QTextBrowser* browser = viewer.browser();
    // The loop walks its own list, taken before the click, so scrolling or a change of page does
    // not disturb it.
    for (const Link& link : linksOf(*browser->document())) {
        if (link.href != href) continue;
        QTextCursor cursor(browser->document());
        // The order matters here: the cursor goes to the link, the view scrolls to the cursor, and
        // only then is the rectangle asked for. cursorRect() is in viewport coordinates, so a
        // rectangle taken before scrolling would send the click to the wrong place.
        cursor.setPosition(link.position);
        browser->setTextCursor(cursor);
        browser->ensureCursorVisible();
        const QPoint at = browser->cursorRect(cursor).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // True means that a click was sent, not that a page was shown, so callers check the result
        // themselves. Returning at once also matters because the click may already have replaced
        // the document that the remaining positions belong to.
        return true;
    }
    return false;
}

// Returns the path so that a call can stand directly inside a table of cases, and an empty string
// when the file cannot be opened. The QFile closes on return, which flushes the bytes before a
// viewer reads them.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

TEST(HelpViewer, ShowsTheShippedHelpFile) {
    HelpViewer viewer;
    // ASSERT stops here on failure, since the later checks would only repeat it; the viewer's own
    // reason goes into the failure message.
    ASSERT_TRUE(viewer.openFile(MIRELO_SHIPPED_HELP)) << viewer.problem().toStdString();
    EXPECT_TRUE(viewer.problem().isEmpty());
    EXPECT_EQ(viewer.windowTitle(), "Mirelo ヘルプ");
    // The facts a player looks for, as the game shows them.
    const QString text = viewer.browser()->toPlainText();
    const char* const facts[] = {
        "テンキーの 4",
        "テンキーの 6",
        "テンキーの 5",
        "キーを1回押すごとに1回だけ",
        "空のフラスコ",
        "濁ったフラスコ",
        "青の爆発",
        "赤の爆発",
        "緑の爆発",
        "金貨",
        "すぐ上の段の3マス",
        "同じ段の左右のとなり",
        "黄色のしずくに変わり",
        "同時に発動したスペシャルの数",
        "2 × (500 + 500) = 2,000",
        "300",
        "212",
        "173",
        "150",
        "134",
        "122",
        "113",
        "106",
        "100",
        "チャンス 2",
        "3回目",
        "You lose",
        "Game Over",
        "最初からスタート",
        "一時停止（F5）",
        "ハイスコア",
        "終了",
        "WAVE音を鳴らす",
        "背景をかえる",
        "BackPic.bmp",
        "レベル",
        "目次（F1）",
        "バージョン情報",
        "Mirelo.Rnk",
        "ゲームを起動したときのフォルダ",
        "上位5人",
        "Score",
        "Rank-in",
        "Level",
        "Chance",
    };
    // Matching runs on the plain text, so markup inside a phrase does not matter. EXPECT rather
    // than ASSERT lets one run list all the missing facts.
    for (const char* fact : facts)
        EXPECT_TRUE(text.contains(QString::fromUtf8(fact))) << "missing: " << fact;
}

// The English help, in a viewer whose own texts are English: written for the English windows,
// it names their menus and buttons as they read, and every link finds its section.
TEST(HelpViewer, ShowsTheEnglishHelpInEnglish) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral("mirelo_en"), QStringLiteral(MIRELO_TRANSLATIONS_DIR)));
    // Installed before the viewer is constructed, so that texts looked up during construction
    // already go through the English catalogue.
    QCoreApplication::installTranslator(&english);
    HelpViewer viewer;
    ASSERT_TRUE(viewer.openFile(MIRELO_SHIPPED_ENGLISH_HELP)) << viewer.problem().toStdString();
    EXPECT_EQ(viewer.windowTitle(), "Mirelo Help");
    const QString text = viewer.browser()->toPlainText();
    // Kana, ideographs and full-width forms all lie at or above U+3000, while signs such as ×
    // (U+00D7) lie below it and pass. The check goes by UTF-16 unit, so a surrogate pair would be
    // rejected too.
    for (QChar c : text) ASSERT_LT(c.unicode(), 0x3000) << "Japanese in the English help";
    const char* const facts[] = {
        "keypad 4", "keypad 6", "keypad 5", "Each press of the swap key swaps once",
        "Empty flask", "Spoiled flask", "Blue blast", "Red blast", "Green blast", "Gold coin",
        "three cells in the row just above", "left and right neighbours", "yellow drop",
        "multiplied by the number of specials", "2 × (500 + 500) = 2,000",
        "300", "212", "173", "150", "134", "122", "113", "106", "100",
        "You start with 2 chances", "the third time", "You lose", "Game Over",
        "Change the level and start again from the beginning?", "OK", "Cancel",
        "Start Over", "Pause (F5)", "Hi-Score", "Exit", "Play Sounds", "Change Background",
        "BackPic.bmp", "Contents (F1)", "About Mirelo", "Start Game", "Help", "End", "Version",
        "Mirelo.Rnk", "the folder you start the game from", "Score", "Level",
        "Play in English", "--language en", "MIRELO_LANGUAGE=en", "BMP, PNG or JPEG",
        "the names you have entered stay in the ranking",
    };
    for (const char* fact : facts)
        EXPECT_TRUE(text.contains(QString::fromUtf8(fact))) << "missing: " << fact;
    // The names the help uses are the ones the English windows show, from their catalogue.
    const std::pair<const char*, const char*> shown[] = {
        {"Menu", "最初からスタート(&S)"}, {"Menu", "一時停止(&J)"}, {"Menu", "ハイスコア(&H)"},
        {"Menu", "終了(&X)"}, {"Menu", "WAVE音を鳴らす"}, {"Menu", "背景をかえる"},
        {"Menu", "レベル"}, {"Menu", "目次(&C)"}, {"Menu", "バージョン情報(&A)"},
        {"SplashForm", "ゲーム スタート"}, {"SplashForm", "ハイスコア"},
        {"SplashForm", "バージョン"}, {"SplashForm", "ヘルプ"}, {"Rank", "閉じる"},
        {"MainFrm", "レベルを変更してもう一度はじめからやり直しますか？"},
        {"MainFrm", "Rank-in"}, {"MainFrm", "Chance"}, {"Rank", "Youre Name"},
    };
    // Each pair is a translation context and its source text, and both must match the catalogue's
    // entry exactly, including the "(&S)" kind of suffix. The '&' marks a menu shortcut and is not
    // seen by the player, so it is removed before the name is looked for in the help.
    for (const auto& [context, source] : shown) {
        const QString name = english.translate(context, source).remove('&');
        // translate() gives an empty string for an entry it does not have, and every text contains
        // the empty string. Without this check a missing translation would pass the next one.
        EXPECT_FALSE(name.isEmpty()) << source;
        EXPECT_TRUE(text.contains(name)) << "the help does not name " << name.toStdString();
    }
    const QTextDocument& doc = *viewer.browser()->document();
    const QSet<QString> names = anchorNamesOf(doc);
    // mid(1) drops the '#', so "#ranking" is looked up as "ranking".
    for (const Link& link : linksOf(doc))
        EXPECT_TRUE(names.contains(link.href.mid(1))) << "no target for " << link.href.toStdString();
    // Later tests in the same process expect the Japanese texts again. If an ASSERT leaves the
    // test earlier, the QTranslator destructor does the removal.
    QCoreApplication::removeTranslator(&english);
}

TEST(HelpViewer, EveryLinkOfTheHelpFileHasItsTarget) {
    HelpViewer viewer;
    ASSERT_TRUE(viewer.openFile(MIRELO_SHIPPED_HELP));
    const QTextDocument& doc = *viewer.browser()->document();
    const QList<Link> links = linksOf(doc);
    const QSet<QString> names = anchorNamesOf(doc);
    // Guards the loop below, which would pass without checking anything if no links were found.
    ASSERT_GE(links.size(), 10);  // the contents list alone has ten
    for (const Link& link : links) {
        // This must hold before mid(1) is used: on a link to another file it would cut off the
        // first letter of the name instead of a '#'.
        ASSERT_TRUE(link.href.startsWith('#')) << link.href.toStdString();
        EXPECT_TRUE(names.contains(link.href.mid(1)))
            << "no target for " << link.href.toStdString();
    }
}

TEST(HelpViewer, ClickingALinkMovesToItsSection) {
    HelpViewer viewer;
    ASSERT_TRUE(viewer.openFile(MIRELO_SHIPPED_HELP));
    viewer.showAndActivate();
    // The click needs real geometry, so the window has to be on screen and laid out before link
    // positions are turned into pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QScrollBar* bar = viewer.browser()->verticalScrollBar();
    // Both the scroll bar and the text cursor start at the top, so the position reached later does
    // not depend on where the viewer opened.
    bar->setValue(0);
    viewer.browser()->moveCursor(QTextCursor::Start);
    ASSERT_TRUE(clickLink(viewer, "#ranking"));
    // clickLink() may scroll by itself to bring the link into view. The fragment in the source URL
    // is what shows that the browser followed the link.
    EXPECT_EQ(viewer.browser()->source().fragment(), "ranking");
    EXPECT_GT(bar->value(), 0);
    // And back to the contents from the section's own link.
    const int atRanking = bar->value();
    // Goes back through the browser's history. The check asks only for a position above the
    // section, not for 0, because the view may have been scrolled to reach the link before the
    // click.
    viewer.browser()->backward();
    EXPECT_LT(bar->value(), atRanking);
}

TEST(HelpViewer, LinksToFilesBesideTheHelpFileWork) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The quotes, spaces, '$' and ';' would break a path that is pasted into markup, a command or
    // a list. The relative link must still resolve against this folder.
    const QString folder = dir.filePath("a \"b\" $c; d");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString main =
        writeFile(QDir(folder).filePath("Mirelo.hlp"),
                  "<html><head><meta charset=\"utf-8\"><title>はじめ</title></head>"
                  "<body><p><a href=\"more.html\">もっと読む</a></p></body></html>");
    writeFile(QDir(folder).filePath("more.html"),
              "<html><head><meta charset=\"utf-8\"><title>つづき</title></head>"
              "<body><p>つづきのページ</p></body></html>");
    HelpViewer viewer;
    ASSERT_TRUE(viewer.openFile(main));
    EXPECT_EQ(viewer.windowTitle(), "はじめ");
    viewer.showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(clickLink(viewer, "more.html"));
    // No wait follows the click, so the viewer has to load the page and take over its title while
    // the click is being handled.
    EXPECT_EQ(viewer.windowTitle(), "つづき");
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("つづきのページ"));
}

TEST(HelpViewer, SaysWhyAFileCannotBeShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // If this name were inserted as HTML, its tags would vanish and "&amp;" would turn into "&",
    // so the check that the shown text contains the path would fail.
    const QString big = dir.filePath("big <b>&amp;<i> \"q\".hlp");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit. resize() sets the length without the test having to write that
        // much data, and the inner scope closes the file before a viewer opens it.
        ASSERT_TRUE(file.resize(mirelo::tools::help::kMaxHelpFileBytes + 1));
    }
    struct Case {
        QString path;
        // Only the beginning of the expected message, compared with startsWith(), so that a
        // message may go on with details.
        const char* reason;
    };
    const Case cases[] = {
        {dir.filePath("no such file.hlp"), "ファイルが見つかりません。"},
        {dir.filePath("missing folder/Mirelo.hlp"), "ファイルが見つかりません。"},
        {dir.path(), "ファイルではなくフォルダです。"},
        {QString(), "ファイル名が空です。"},
        {big, "ファイルが大きすぎます"},
        {writeFile(dir.filePath("empty.hlp"), QByteArray()), "ファイルが空です。"},
    };
    // A fresh viewer for each case keeps a message or title from one file from satisfying the
    // checks of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        HelpViewer viewer;
        EXPECT_FALSE(viewer.openFile(c.path));
        EXPECT_TRUE(viewer.problem().startsWith(QString::fromUtf8(c.reason)))
            << viewer.problem().toStdString();
        const QString shown = viewer.browser()->toPlainText();
        EXPECT_TRUE(shown.contains("ヘルプファイルを表示できません。"));
        EXPECT_TRUE(shown.contains(viewer.problem()));
        // The path is shown as text, never taken as markup.
        EXPECT_TRUE(shown.contains(c.path)) << shown.toStdString();
        EXPECT_EQ(viewer.windowTitle(), "Mirelo ヘルプ");
    }
}

// Opens the pipe's other end once `seconds` have passed without `done`: a viewer blocked on the
// pipe is then let go, and the test fails instead of hanging.
struct PipeRelease {
    // Written by the test's thread and read by the waiting thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread thread;
    PipeRelease(const QString& pipe, int seconds) {
        thread = std::thread([this, pipe, seconds] {
            // Waits in steps of 100 ms, so 10 seconds make 100 steps. The short steps let the
            // destructor end the wait within about one step instead of after the full time.
            for (int i = 0; i < seconds * 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done) return;
            // Opening a pipe for writing with O_NONBLOCK fails at once when nobody is reading, so
            // this thread cannot get stuck itself. When a reader is blocked in its open, this
            // succeeds and wakes it, and the close then gives it end of file.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        });
    }
    // The flag is set before the join, or the join would last the full time. The join is required:
    // destroying a std::thread that is still joinable ends the program.
    ~PipeRelease() {
        done = true;
        thread.join();
    }
};

// Returns an empty string on failure, which includes a path that already exists, so callers can
// assert on the result.
QString makePipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Lays the shown document out, as showing the window does, and lets the viewer paint it.
void layOut(HelpViewer& viewer) {
    // Asking for the document's size makes Qt finish the layout of the whole document, beyond the
    // part in view. The size itself is not needed.
    viewer.showAndActivate();
    (void)viewer.browser()->document()->documentLayout()->documentSize();
    QApplication::processEvents();
}

TEST(HelpViewer, APipeOrADeviceIsRefusedWithoutWaitingForIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = makePipe(dir.filePath("Mirelo.hlp"));
    ASSERT_FALSE(pipe.isEmpty());
    // Each path would go wrong differently if it were simply read: opening a pipe without a writer
    // blocks, /dev/zero never ends, and /dev/null looks like an empty file. All three must give
    // the same "not an ordinary file" message.
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        const auto start = std::chrono::steady_clock::now();
        HelpViewer viewer;
        {
            // Lives only around openFile(), and its destructor joins before the time is checked.
            // The release would come after about 10 seconds, so a total below that shows that the
            // viewer returned without its help.
            PipeRelease release(pipe, 10);
            EXPECT_FALSE(viewer.openFile(path));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(viewer.problem(), "ふつうのファイルではありません。");
        EXPECT_TRUE(viewer.browser()->toPlainText().contains("ヘルプファイルを表示できません。"));
    }
}

TEST(HelpViewer, PicturesComeOnlyFromPlainFilesOfTheHelpFilesFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("help");
    ASSERT_TRUE(QDir().mkpath(folder + "/pictures"));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + "/pictures/good.png"));
    ASSERT_TRUE(picture.save(dir.filePath("outside.png")));
    // A link that lies inside the help folder but leads out of it: its name looks local, so only
    // the place it resolves to tells it from a good picture.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.png"), folder + "/link_out.png"));
    {
        QFile big(folder + "/big.png");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the picture limit, with no picture data, so size is what sets it apart
        // from a small file.
        ASSERT_TRUE(big.resize(mirelo::tools::help::kMaxHelpImageBytes + 1));
    }
    // A picture whose header claims 60000 x 60000 pixels.
    const QByteArray huge =
        QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000ea600000ea6008020000001d3fa4de");
    writeFile(folder + "/huge.png", huge);
    ASSERT_FALSE(makePipe(folder + "/pipe.png").isEmpty());
    // The good picture must stay first, because the check below recognises it by its index. The
    // others must all come back as no picture.
    const char* const sources[] = {
        "pictures/good.png", "file:///dev/zero", "/dev/zero", "../outside.png", "link_out.png",
        "big.png",           "huge.png",         "pipe.png",  "missing.png",
    };
    QByteArray html = "<html><body>";
    for (const char* src : sources) html += QByteArray("<p><img src=\"") + src + "\"></p>";
    html += "</body></html>";
    const QString main = writeFile(folder + "/Mirelo.hlp", html);

    HelpViewer viewer;
    // Kept until the end of the test, not just around openFile(), because pictures may also be
    // read during layout or when a resource is asked for. Declared after the viewer, it is joined
    // before the viewer is destroyed.
    PipeRelease release(folder + "/pipe.png", 10);
    ASSERT_TRUE(viewer.openFile(main)) << viewer.problem().toStdString();
    layOut(viewer);
    for (const char* src : sources) {
        SCOPED_TRACE(src);
        // Asks the document for each picture directly, so that the result does not depend on which
        // ones the layout happened to need.
        const QVariant loaded =
            viewer.browser()->document()->resource(QTextDocument::ImageResource, QUrl(src));
        const QImage image = loaded.value<QImage>();
        // Compares pointers, not text. That works because src is a copy of the very pointer stored
        // in the array.
        if (src == sources[0]) {
            EXPECT_EQ(image.size(), QSize(8, 6));
        } else {
            // A variant that holds no picture also converts to a null QImage, so this accepts a
            // resource that was never loaded as well as an empty one.
            EXPECT_TRUE(image.isNull());
        }
    }
}

// Documents that Qt would take minutes or hours to lay out get the window with a message at once.
TEST(HelpViewer, ADocumentNestedTooDeeplyGetsAMessageInsteadOfALayout) {
    const auto repeat = [](const char* part, int n) {
        QByteArray all;
        for (int i = 0; i < n; ++i) all += part;
        return all;
    };
    // Covers closed and unclosed tables, upper-case tags with attributes, block elements and
    // inline elements. Eight tables are refused here while six must pass below, so a change to the
    // limit has to stay between these samples.
    const QByteArray tooDeep[] = {
        repeat("<table><tr><td>", 20) + "x" + repeat("</td></tr></table>", 20),
        repeat("<table><tr><td>", 20000) + "x",
        repeat("<TABLE border=\"1\"><tr><td>", 8) + repeat("text ", 100000),
        repeat("<div>", 20000) + "x" + repeat("</div>", 20000),
        repeat("<b>", 20000) + "x",
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const QByteArray& bytes : tooDeep) {
        SCOPED_TRACE(n);
        // The counter names the files and the trace, and runs on into the second list: deep-0 to
        // deep-4, then fine-5 onwards.
        const QString path = writeFile(dir.filePath(QString("deep-%1.hlp").arg(n++)), bytes);
        HelpViewer viewer;
        EXPECT_FALSE(viewer.openFile(path));
        // The refusal must also keep the deep document out of the browser; if it were still there,
        // this layout would hang the test.
        layOut(viewer);
        EXPECT_EQ(viewer.problem(), "文書の入れ子が深すぎるため表示できません。");
        EXPECT_TRUE(viewer.browser()->toPlainText().contains(viewer.problem()));
    }
    // What a help file may well hold is shown.
    const QByteArray fine[] = {
        repeat("<table><tr><td>", 6) + "x" + repeat("</td></tr></table>", 6),
        repeat("<div>", 500) + "x" + repeat("</div>", 500),
        repeat("<p>text", 20000) + repeat("<br>", 20000) + repeat("<li>item", 20000),
        "<table><tr><td><!-- <table><table><table> --> 'x' < y > z</td></tr></table>",
    };
    for (const QByteArray& bytes : fine) {
        SCOPED_TRACE(n);
        const QString path = writeFile(dir.filePath(QString("fine-%1.hlp").arg(n++)), bytes);
        HelpViewer viewer;
        EXPECT_TRUE(viewer.openFile(path)) << viewer.problem().toStdString();
    }
}

TEST(HelpViewer, ALinkToAPageNestedTooDeeplyShowsTheMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray deep;
    for (int i = 0; i < 30; ++i) deep += "<table><tr><td>";
    writeFile(dir.filePath("deep.html"), deep);
    const QString main =
        writeFile(dir.filePath("Mirelo.hlp"),
                  "<html><body><p><a href=\"deep.html\">deep</a></p></body></html>");
    HelpViewer viewer;
    // The first page is harmless and must open. The nesting check has to run again when a link
    // loads another page.
    ASSERT_TRUE(viewer.openFile(main));
    viewer.showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(clickLink(viewer, "deep.html"));
    layOut(viewer);
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("このページを表示できません。"));
    EXPECT_TRUE(
        viewer.browser()->toPlainText().contains("文書の入れ子が深すぎるため表示できません。"));
}

TEST(HelpViewer, ShowsFilesThatAreNotGoodHtmlWithoutFailing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray noise;
    // Fixed noise, the same on every run. As 131 is odd, any 256 consecutive values of i produce
    // every byte value once, zero included; i = 0 gives 7 and i = 1 gives 138.
    for (int i = 0; i < 4096; ++i) noise.append(static_cast<char>((i * 131 + 7) & 0xff));
    const QByteArray files[] = {
        noise,
        "<html><body><table><tr><td><a href=\"#nowhere\">unclosed",
        "\x83\x77\x83\x8b\x83\x76 plain Shift_JIS text",
    };
    int n = 0;
    for (const QByteArray& bytes : files) {
        const QString path = writeFile(dir.filePath(QString("odd-%1.hlp").arg(n++)), bytes);
        HelpViewer viewer;
        EXPECT_TRUE(viewer.openFile(path));
        // None of these files has a title element, so the viewer falls back to its own title.
        EXPECT_EQ(viewer.windowTitle(), "Mirelo ヘルプ");
    }
}

TEST(HelpViewer, SaysSoWhenNotGivenExactlyOneFile) {
    // One is the only count left out up to three, since it is the correct number of arguments.
    for (int count : {0, 2, 3}) {
        HelpViewer viewer;
        viewer.showArgumentProblem(count);
        EXPECT_FALSE(viewer.problem().isEmpty());
        EXPECT_TRUE(viewer.browser()->toPlainText().contains("ヘルプを表示できません。"));
    }
}

TEST(HelpViewer, TakesTheFocusAndClosesWithEscOrCtrlW) {
    const QKeyCombination keys[] = {QKeyCombination(Qt::Key_Escape),
                                    QKeyCombination(Qt::ControlModifier, Qt::Key_W)};
    for (QKeyCombination key : keys) {
        HelpViewer viewer;
        ASSERT_TRUE(viewer.openFile(MIRELO_SHIPPED_HELP));
        viewer.showAndActivate();
        // Focus and key handling depend on the window being active, which the window system grants
        // some time after the request.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        EXPECT_EQ(QApplication::activeWindow(), &viewer);
        EXPECT_TRUE(viewer.browser()->hasFocus());
        // The key goes to the browser, which has the focus, and not to the window. The viewer must
        // therefore react even though a child widget receives the key first.
        QTest::keyClick(viewer.browser(), key.key(), key.keyboardModifiers());
        EXPECT_FALSE(viewer.isVisible()) << "key " << key.toCombined();
    }
}

// The program itself, as the game starts it: it stays up on a good file, on a missing one and
// without an argument, until it is closed.
TEST(HelpViewerProgram, RunsUntilClosedWhateverItIsGiven) {
    const QStringList arguments[] = {
        {MIRELO_SHIPPED_HELP},
        {"/nonexistent folder/Mirelo.hlp"},
        {},
        {MIRELO_SHIPPED_HELP, "extra"},
    };
    // A private runtime folder keeps the program from meeting a viewer already open on the
    // desktop. It would hand its file over and exit, which looks like a failure here.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    for (const QStringList& args : arguments) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess viewer;
        viewer.setProcessEnvironment(env);
        // Error output joins standard output, so the failure message below includes whatever the
        // program printed before it ended.
        viewer.setProcessChannelMode(QProcess::MergedChannels);
        viewer.start(MIRELO_HELP_VIEWER_EXE, args);
        ASSERT_TRUE(viewer.waitForStarted(30000));
        // A crash or an early exit would end it within this time; a working viewer stays up.
        EXPECT_FALSE(viewer.waitForFinished(1500))
            << "exited with " << viewer.exitCode() << ": " << viewer.readAll().toStdString();
        // Waiting after the kill makes sure that this copy is gone before the next one starts,
        // which might otherwise hand its file to it and exit.
        viewer.kill();
        viewer.waitForFinished(30000);
    }
}

// A second F1 starts a second viewer: it hands its file to the one already open (which shows it
// in front) and ends, so the player has one help window, not a pile of them.
TEST(HelpViewerProgram, ASecondCopyRaisesTheOpenViewerAndEnds) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    // Set before listen(), so that this process and the child started below use the same folder
    // and can find each other.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    HelpViewer viewer;
    mirelo::tools::help::SingleViewer single;
    ASSERT_TRUE(single.listen(viewer));
    // Connected before the second copy starts, so the signal cannot be missed.
    QSignalSpy handed(&single, &mirelo::tools::help::SingleViewer::handedOver);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(MIRELO_HELP_VIEWER_EXE, {MIRELO_SHIPPED_HELP});
    // wait() runs the event loop, and it has to: the open viewer lives in this test's own thread
    // and could not answer the second copy otherwise.
    ASSERT_TRUE(handed.wait(30000)) << "the open viewer was not asked to show the file";
    // The first argument of the first signal. The path must arrive absolute, because the two
    // programs may have different working folders.
    EXPECT_EQ(handed.front().front().toString(), QFileInfo(MIRELO_SHIPPED_HELP).absoluteFilePath());
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.problem().isEmpty()) << viewer.problem().toStdString();
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second copy stayed";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    qputenv("XDG_RUNTIME_DIR", previous);
}

// A meeting point left by a viewer that was killed does not stop the next one: it opens its own
// window, and the copy after it meets that one.
TEST(HelpViewerProgram, ASocketLeftByAKilledViewerIsTakenOver) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    {
        // The name must match the one the viewer uses in its runtime folder; with another name the
        // viewer would never come across the leftover.
        const std::string path = (runtime.path() + "/mirelo-help").toStdString();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // bind() creates the socket file and close() does not remove it. What stays is a file that
        // refuses connections, as after a viewer that was killed.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);  // bound, never listened on, left behind
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(MIRELO_HELP_VIEWER_EXE, {MIRELO_SHIPPED_HELP});
    ASSERT_TRUE(first.waitForStarted(30000));
    // The first copy must stay up in spite of the leftover. The same 1.5 seconds give it time to
    // start listening before the second copy looks for it.
    EXPECT_FALSE(first.waitForFinished(1500)) << first.readAll().toStdString();
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(MIRELO_HELP_VIEWER_EXE, {MIRELO_SHIPPED_HELP});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second copy did not meet the first";
    // The second copy's clean exit, together with the first still running, shows that the file was
    // handed over and that the handover did not end the receiver.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(30000);
}

}  // namespace
