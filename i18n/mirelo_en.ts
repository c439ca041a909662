<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>App</name>
    <message>
        <source>記録用のフォルダに書き込めないため、ゲームは記録されません。</source>
        <translation>The recording folder cannot be written to, so no game will be recorded.</translation>
    </message>
    <message>
        <source>この記録は再生できません。</source>
        <translation>This recording cannot be played back.</translation>
    </message>
    <message>
        <source>ハイスコアを保存するフォルダがありません。
環境変数 HOME または XDG_DATA_HOME を設定してから起動してください。</source>
        <translation>There is no folder to keep the hi-scores in.
Set the environment variable HOME or XDG_DATA_HOME, then start the game again.</translation>
    </message>
    <message>
        <source>記録を開く</source>
        <translation>Open a recording</translation>
    </message>
    <message>
        <source>記録</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>すべてのファイル</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>Background</name>
    <message>
        <source>背景にしたい画像を&quot;BackPic.bmp&quot;というファイルにして&quot;%1&quot;というフォルダに入れると背景が変えられます。</source>
        <translation>To change the background, save the picture you want as a file named &quot;BackPic.bmp&quot; in the folder &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>オーバーフローしました。</source>
        <translation>A number in the file is too large.</translation>
    </message>
    <message>
        <source>メモリが不足しています。</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>ファイルが見つかりません。</source>
        <translation>File not found.</translation>
    </message>
    <message>
        <source>デバイス I/O エラーです。</source>
        <translation>The disk could not be read or written.</translation>
    </message>
    <message>
        <source>レコード長が不正です。</source>
        <translation>A line of the file is far too long.</translation>
    </message>
    <message>
        <source>ディスクの空き容量が不足しています。</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>ファイルの終わりを越えて読み込もうとしました。</source>
        <translation>The file ends too early.</translation>
    </message>
    <message>
        <source>ファイルが多すぎます。</source>
        <translation>Too many files are open.</translation>
    </message>
    <message>
        <source>書き込みできません。</source>
        <translation>Permission denied.</translation>
    </message>
    <message>
        <source>パス名またはファイル名が無効です。</source>
        <translation>The file cannot be opened or replaced.</translation>
    </message>
    <message>
        <source>ピクチャが不正です。</source>
        <translation>The file is not a picture the game can read.</translation>
    </message>
    <message>
        <source>アプリケーション定義エラーです。</source>
        <translation>An unexpected error.</translation>
    </message>
    <message>
        <source>エラー番号 </source>
        <translation>Error number</translation>
    </message>
    <message>
        <source>ハイスコアは空のまま始まります。このファイルはハイスコアを保存するときに作られます。</source>
        <translation>The game starts with an empty ranking and makes this file when it saves the ranking.</translation>
    </message>
    <message>
        <source>読めたところまでのハイスコアで続けます。保存するとき、このファイルは名前に .bak をつけて残されます。</source>
        <translation>The game goes on with the ranking it could read. When it saves the ranking, it keeps this file beside it with .bak added to the name.</translation>
    </message>
    <message>
        <source>このファイルとフォルダに読み書きできるようにするか、別のフォルダからゲームを起動してください。</source>
        <translation>Give yourself permission to read and write this file and its folder, or start the game from another folder.</translation>
    </message>
    <message>
        <source>この名前のものはふつうのファイルではありません（フォルダ、デバイス、切れたリンクなど）。よそへ移すか、別のフォルダからゲームを起動してください。</source>
        <translation>Something that is not a plain file (a folder, a device, a broken link) has this name. Move it away, or start the game from another folder.</translation>
    </message>
    <message>
        <source>ディスクの空きを作ってください。</source>
        <translation>Free some space on the disk.</translation>
    </message>
    <message>
        <source>このファイルのあるディスクを確かめてください。</source>
        <translation>Check the disk this file is on.</translation>
    </message>
    <message>
        <source>ほかのプログラムをいくつか終了してください。</source>
        <translation>Close some other programs, then try again.</translation>
    </message>
    <message>
        <source>背景の画像は BMP、PNG か JPEG で、この名前で保存してください。</source>
        <translation>Save the background picture under this name as a BMP, PNG or JPEG file.</translation>
    </message>
    <message>
        <source>もっと小さな画像を使ってください。</source>
        <translation>Use a smaller picture.</translation>
    </message>
    <message>
        <source>このファイルを読めるようにしてください。</source>
        <translation>Give yourself permission to read this file.</translation>
    </message>
    <message>
        <source>この名前のものはふつうのファイルではありません。画像をふつうのファイルとして置いてください。</source>
        <translation>Something that is not a plain file has this name. Put the picture there as a plain file.</translation>
    </message>
    <message>
        <source>このファイルを読み終えられませんでした。画像を保存しなおしてください。</source>
        <translation>The file could not be read to its end. Save the picture again.</translation>
    </message>
    <message>
        <source>ファイル: %1</source>
        <translation>File: %1</translation>
    </message>
</context>
<context>
    <name>FrmVer</name>
    <message>
        <source>version%1.%2</source>
        <translation>Version %1.%2</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>ヘルプを表示するプログラム「%1」が見つかりません。</source>
        <translation>The help viewer &quot;%1&quot; cannot be found.</translation>
    </message>
    <message>
        <source>「%1」はヘルプを表示するプログラムとして実行できません。</source>
        <translation>&quot;%1&quot; cannot be run as the help viewer.</translation>
    </message>
    <message>
        <source>ヘルプを表示するプログラム「%1」を起動できませんでした（%2）。</source>
        <translation>The help viewer &quot;%1&quot; could not be started (%2).</translation>
    </message>
    <message>
        <source>ヘルプを開けませんでした。
%1</source>
        <translation>The help could not be opened.
%1</translation>
    </message>
</context>
<context>
    <name>HelpViewer</name>
    <message>
        <source>Mirelo ヘルプ</source>
        <translation>Mirelo Help</translation>
    </message>
    <message>
        <source>ファイル名が空です。</source>
        <translation>The file name is empty.</translation>
    </message>
    <message>
        <source>ファイルが見つかりません。</source>
        <translation>File not found.</translation>
    </message>
    <message>
        <source>ファイルを読み込めません（%1）。</source>
        <translation>The file cannot be read (%1).</translation>
    </message>
    <message>
        <source>ファイルではなくフォルダです。</source>
        <translation>This is a folder, not a file.</translation>
    </message>
    <message>
        <source>ふつうのファイルではありません。</source>
        <translation>This is not a regular file.</translation>
    </message>
    <message>
        <source>ファイルが空です。</source>
        <translation>The file is empty.</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます（%1 バイト）。</source>
        <translation>The file is too large (%1 bytes).</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます（%1 バイト以上）。</source>
        <translation>The file is too large (%1 bytes or more).</translation>
    </message>
    <message>
        <source>&lt;p&gt;ファイル: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;File: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Esc キーか Ctrl+W でこのウィンドウを閉じます。&lt;/p&gt;</source>
        <translation>&lt;p&gt;Press Esc or Ctrl+W to close this window.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>ヘルプファイルのフォルダの外にあるファイルは開きません。</source>
        <translation>Files outside the help file&apos;s folder are not opened.</translation>
    </message>
    <message>
        <source>このページを表示できません。</source>
        <translation>This page cannot be shown.</translation>
    </message>
    <message>
        <source>文書の入れ子が深すぎるため表示できません。</source>
        <translation>The document is nested too deeply to be shown.</translation>
    </message>
    <message>
        <source>ヘルプファイルを表示できません。</source>
        <translation>The help file cannot be shown.</translation>
    </message>
    <message>
        <source>表示するヘルプファイルが指定されていません。</source>
        <translation>No help file to show was given.</translation>
    </message>
    <message>
        <source>ヘルプファイルは1つだけ指定してください。</source>
        <translation>Give one help file only.</translation>
    </message>
    <message>
        <source>ヘルプを表示できません。</source>
        <translation>The help cannot be shown.</translation>
    </message>
</context>
<context>
    <name>MainFrm</name>
    <message>
        <source>２つ同時には起動できません。</source>
        <translation>Two copies of Mirelo cannot run at the same time.</translation>
    </message>
    <message>
        <source>レベルを変更してもう一度はじめからやり直しますか？</source>
        <translation>Change the level and start again from the beginning?</translation>
    </message>
    <message>
        <source>Rank-in</source>
        <translation>Next Rank</translation>
    </message>
    <message>
        <source>Chance</source>
        <translation>Chances</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。
%1</source>
        <translation>The settings could not be saved.
%1</translation>
    </message>
    <message>
        <source>一時停止</source>
        <translation>Paused</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>メニュー(&amp;M)</source>
        <translation>&amp;Menu</translation>
    </message>
    <message>
        <source>最初からスタート(&amp;S)</source>
        <translation>&amp;Start Over</translation>
    </message>
    <message>
        <source>一時停止(&amp;J)</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>ハイスコア(&amp;H)</source>
        <translation>&amp;Hi-Score</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>WAVE音を鳴らす</source>
        <translation>Play Sounds</translation>
    </message>
    <message>
        <source>背景をかえる</source>
        <translation>Change Background</translation>
    </message>
    <message>
        <source>レベル</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>目次(&amp;C)</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)</source>
        <translation>&amp;About Mirelo</translation>
    </message>
    <message>
        <source>記録を見る(&amp;R)...</source>
        <translation>Watch a &amp;recording...</translation>
    </message>
    <message>
        <source>オプション(&amp;O)...</source>
        <translation>&amp;Options...</translation>
    </message>
</context>
<context>
    <name>OptionsWindow</name>
    <message>
        <source>オプション</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>ドロップとフラスコに色ごとの印をつける(&amp;C)</source>
        <translation>&amp;Colour marks on drops, flasks and specials</translation>
    </message>
    <message>
        <source>文字を見やすい色にする(&amp;T)</source>
        <translation>High-contrast &amp;text</translation>
    </message>
    <message>
        <source>ほかのプログラムに切り替えたら一時停止する(&amp;F)</source>
        <translation>Pause when another program takes the &amp;focus</translation>
    </message>
    <message>
        <source>一時停止中は盤に「一時停止」と出す(&amp;B)</source>
        <translation>Show “Paused” on the &amp;board while paused</translation>
    </message>
    <message>
        <source>左へ(&amp;L)</source>
        <translation>&amp;Left</translation>
    </message>
    <message>
        <source>← / テンキー4</source>
        <translation>Left arrow / keypad 4</translation>
    </message>
    <message>
        <source>右へ(&amp;R)</source>
        <translation>&amp;Right</translation>
    </message>
    <message>
        <source>→ / テンキー6</source>
        <translation>Right arrow / keypad 6</translation>
    </message>
    <message>
        <source>入れ替え(&amp;W)</source>
        <translation>S&amp;wap</translation>
    </message>
    <message>
        <source>↓ / テンキー5</source>
        <translation>Down arrow / keypad 5</translation>
    </message>
    <message>
        <source>一時停止(&amp;P)</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>左へ</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右へ</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>入れ替え</source>
        <translation>Swap</translation>
    </message>
    <message>
        <source>一時停止</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>目次</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>キー</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>キーを押してください (Escでやめる)</source>
        <translation>Press a key (Esc to stop)</translation>
    </message>
    <message>
        <source>キーを初期設定に戻す(&amp;D)</source>
        <translation>&amp;Default keys</translation>
    </message>
    <message>
        <source>このキーは「%1」に使われています。</source>
        <translation>This key is already used for “%1”.</translation>
    </message>
    <message>
        <source>テンキー%1</source>
        <translation>Keypad %1</translation>
    </message>
    <message>
        <source>キー %1</source>
        <translation>Key %1</translation>
    </message>
</context>
<context>
    <name>Rank</name>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ハイスコアランク</source>
        <translation>Hi-Scores</translation>
    </message>
    <message>
        <source>Please Your Name</source>
        <translation>Please enter your name</translation>
    </message>
    <message>
        <source>Hi-Score Rank Top 5</source>
        <translation>Top 5 Hi-Scores</translation>
    </message>
    <message>
        <source>Youre Name</source>
        <translation>Your Name</translation>
    </message>
</context>
<context>
    <name>RankingFile</name>
    <message>
        <source>ほかのプログラムがハイスコアのファイルを使用中のため、まだ書き込めません。使用が終わりしだい書き込みます。</source>
        <translation>Another program is using the hi-score file, so the game cannot write it yet. It will write it as soon as that program is done with it.</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>フォルダを作れません。</source>
        <translation>The folder cannot be made.</translation>
    </message>
    <message>
        <source>記録を書き込めませんでした。ゲームはそのまま続けられます。</source>
        <translation>The recording could not be written. The game goes on.</translation>
    </message>
</context>
<context>
    <name>ReplayStrip</name>
    <message>
        <source>最初へ</source>
        <translation>To the start</translation>
    </message>
    <message>
        <source>前の見せ場へ（特殊・金貨・You lose）</source>
        <translation>To the previous pause (a special, a coin, You lose)</translation>
    </message>
    <message>
        <source>1ティック戻る</source>
        <translation>One tick back</translation>
    </message>
    <message>
        <source>一時停止／再開</source>
        <translation>Pause / go on</translation>
    </message>
    <message>
        <source>1ティック進む</source>
        <translation>One tick forward</translation>
    </message>
    <message>
        <source>次の見せ場へ（特殊・金貨・You lose）</source>
        <translation>To the next pause (a special, a coin, You lose)</translation>
    </message>
    <message>
        <source>最後へ</source>
        <translation>To the end</translation>
    </message>
    <message>
        <source>遅く</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>速く</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>%1 / %2 ティック&#x3000;%3 / %4</source>
        <translation>tick %1 / %2   %3 / %4</translation>
    </message>
</context>
<context>
    <name>SplashForm</name>
    <message>
        <source>ゲーム スタート</source>
        <translation>Start Game</translation>
    </message>
    <message>
        <source>ハイスコア</source>
        <translation>Hi-Score</translation>
    </message>
    <message>
        <source>バージョン</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Mirelo Ver%1.%2</source>
        <translation>Mirelo Version %1.%2</translation>
    </message>
</context>
</TS>
