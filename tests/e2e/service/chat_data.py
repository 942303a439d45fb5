"""What the chat workspace pages are made of: people, channels, topics and phrases.

The demo workspace (pages/workspace.html, drawn in the page) and the benchmark's page
(bench/chat_workspace.py, drawn on the server) pick from the same lists, so both show the same
kind of workspace.
"""

import json

WORKSPACE_NAME = "キツツキ開発"
PEOPLE = ["佐藤 美咲", "鈴木 健太", "高橋 陽菜", "田中 翔", "伊藤 さくら", "渡辺 大輝", "山本 結衣",
          "中村 蓮", "小林 葵", "加藤 悠真", "吉田 陸", "山田 芽依", "佐々木 湊", "松本 凛"]
# Each person's avatar colour: COLORS[index in PEOPLE % len(COLORS)].
COLORS = ["#c0504d", "#4f81bd", "#9bbb59", "#8064a2", "#4bacc6", "#f79646", "#2c7c6f", "#a5587e"]
TOPICS = ["リリース", "デザインレビュー", "障害対応", "採用", "週次定例", "ドキュメント",
          "テスト自動化", "顧客サポート", "予算", "オンボーディング", "監視", "移行計画"]
# "{t}" stands for a topic.
PHRASES = [
    "おはようございます。今日もよろしくお願いします。",
    "{t}の資料を共有しました。確認をお願いします。",
    "{t}の件、午後に少し話せますか？",
    "了解です！対応しておきます。",
    "ビルドが通りました。ステージングに反映済みです。",
    "{t}について、いくつか質問があります。スレッドに書きますね。",
    "ありがとうございます、助かりました！",
    "明日の{t}は15時からに変更になりました。",
    "レビューコメントを反映しました。差分は小さいです。",
    "{t}のチケットを作成しました。優先度は中です。",
    "ちょっと確認したところ、再現しませんでした。手順を教えてください。",
    "来週の{t}に向けて、下書きを用意しています。",
    "The {t} dashboard is green again after the rollback; keeping an eye on it.",
    "Could someone double-check the numbers in the {t} sheet before Friday?",
]
REACTIONS = ["👍", "🎉", "👀", "🙏", "✅", "😂"]
CHANNELS = (["全体", "開発", "デザイン", "雑談", "リリース", "サポート", "インフラ", "採用",
             "読書会", "ランチ"] + [f"プロジェクト-{i:02d}" for i in range(1, 51)])
# The channel shown when the address names none of CHANNELS.
CURRENT = "開発"


def as_json():
    """The lists as one JSON object, for a page that draws itself from them."""
    return json.dumps({"workspace": WORKSPACE_NAME, "people": PEOPLE, "colors": COLORS,
                       "topics": TOPICS, "phrases": PHRASES, "channels": CHANNELS,
                       "current": CURRENT}, ensure_ascii=False)
