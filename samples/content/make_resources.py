#!/usr/bin/env python3
# Writes the sample client's built-in tables and configuration as the client
# reads them: UTF-16 little-endian with a byte-order mark, CR LF line ends.
# Edit the rows here and run it again; the written files are the product data.
import os
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "client", "Data", "Resources")

def write(rel, rows):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    for r in rows:
        for c in r:
            assert "\t" not in c and "\n" not in c and "\r" not in c, (rel, r)
    text = "\r\n".join("\t".join(r) for r in rows) + "\r\n"
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))

# id, transfer, simplified, traditional, english
S = [
 (1, "", "正在初始化…", "正在初始化…", "Initializing..."),
 (2, "", "版本检查完成", "版本檢查完成", "Version check complete"),
 (3, "", "提示", "提示", "Notice"),
 (4, "", "确定", "確定", "OK"),
 (5, "", "版本检查失败。点击“确定”跳过更新继续游戏，关闭窗口则退出游戏。", "版本檢查失敗。點擊「確定」略過更新繼續遊戲，關閉視窗則退出遊戲。", "The version check failed. Tap OK to continue without updating, or close this box to quit."),
 (6, "", "正在检查本地资源…", "正在檢查本地資源…", "Checking local resources..."),
 (8, "", "版本更新", "版本更新", "App Update"),
 (9, "", "发现{0}新版本 {1}（当前版本 {2}），安装包大小 {3}，是否立即下载更新？", "發現{0}新版本 {1}（目前版本 {2}），安裝包大小 {3}，是否立即下載更新？", "A new {0} version {1} is available (you have {2}). The download is {3}. Update now?"),
 (10, "", "正在获取版本信息…", "正在取得版本資訊…", "Fetching version information..."),
 (11, "", "正在等待版本信息…", "正在等待版本資訊…", "Waiting for version information..."),
 (12, "", "未获取到资源版本信息", "未取得資源版本資訊", "No resource version information"),
 (13, "", "版本列表获取失败，请检查网络后重新启动游戏", "版本列表取得失敗，請檢查網路後重新啟動遊戲", "Could not fetch the version list. Check your network and restart the game."),
 (14, "", "版本列表无效，请重新启动游戏。", "版本列表無效，請重新啟動遊戲。", "The version list is not valid. Please restart the game."),
 (15, "", "流量提醒", "流量提醒", "Mobile Data"),
 (17, "", "资源已是最新", "資源已是最新", "Resources are up to date"),
 (18, "", "正在下载更新", "正在下載更新", "Downloading update"),
 (19, "", "资源更新完成", "資源更新完成", "Resource update complete"),
 (20, "", "正在准备资源 {0}%", "正在準備資源 {0}%", "Preparing resources {0}%"),
 (21, "", "网络连接不可用，请检查网络设置后重试。", "網路連線不可用，請檢查網路設定後重試。", "No network connection. Please check your network settings and try again."),
 (22, "", "退出游戏", "退出遊戲", "Quit"),
 (25, "", "存储空间不可用，游戏无法启动。", "儲存空間不可用，遊戲無法啟動。", "Storage is not available, so the game cannot start."),
 (26, "", "存储空间不足，无法解压资源。请清理空间后重试。", "儲存空間不足，無法解壓資源。請清理空間後重試。", "Not enough storage to unpack the resources. Please free some space and try again."),
 (27, "", "没有可更新的资源版本", "沒有可更新的資源版本", "No resource update is available"),
 (28, "", "安装包下载未能开始", "安裝包下載未能開始", "The package download could not start"),
 (29, "", "正在进入游戏…", "正在進入遊戲…", "Entering the game..."),
 (30, "", "准备就绪", "準備就緒", "Ready"),
 (35, "", "立即更新", "立即更新", "Update Now"),
 (36, "", "{0}新版本 {1} 已发布（当前版本 {2}），请前往{3}应用商店更新后再进入游戏。", "{0}新版本 {1} 已發布（目前版本 {2}），請前往{3}應用程式商店更新後再進入遊戲。", "Version {1} for {0} has been released (you have {2}). Please update it from the {3} store to play."),
 (37, "22", "退出游戏", "退出遊戲", "Quit"),
 (38, "", "正在准备下载安装包…", "正在準備下載安裝包…", "Preparing the package download..."),
 (40, "", "本次更新需要下载 {0}，您正在使用移动数据网络，是否继续？", "本次更新需要下載 {0}，您正在使用行動數據網路，是否繼續？", "This update downloads {0} and you are on a mobile data network. Continue?"),
 (41, "", "正在下载安装包 {0}%", "正在下載安裝包 {0}%", "Downloading the package {0}%"),
 (42, "", "本地资源已就绪", "本地資源已就緒", "Local resources ready"),
 (100, "", "您正在使用移动数据网络，下载安装包将消耗流量，是否继续？", "您正在使用行動數據網路，下載安裝包將消耗流量，是否繼續？", "You are on a mobile data network and the package download will use mobile data. Continue?"),
 (101, "", "继续下载", "繼續下載", "Download"),
 (102, "", "取消", "取消", "Cancel"),
 (103, "", "无法连接服务器，请检查网络后重新启动游戏。", "無法連線伺服器，請檢查網路後重新啟動遊戲。", "Could not reach the server. Please check your network and restart the game."),
 (104, "", "服务器繁忙，请稍后再试。", "伺服器繁忙，請稍後再試。", "The server is busy. Please try again later."),
 (105, "", "更新失败，请重新启动游戏后重试。", "更新失敗，請重新啟動遊戲後重試。", "The update failed. Please restart the game and try again."),
 (106, "", "安装包下载出错，是否重试？", "安裝包下載出錯，是否重試？", "The package download failed. Try again?"),
 (10006, "", "确定", "確定", "OK"),
 (10007, "102", "取消", "取消", "Cancel"),
 (10013, "", "用户协议与隐私政策", "使用者協議與隱私權政策", "Terms of Service and Privacy Policy"),
 (10014, "", "欢迎来到游戏！开始之前，请仔细阅读《用户协议》和《隐私政策》。点击“确定”即表示您已阅读并同意上述条款。", "歡迎來到遊戲！開始之前，請仔細閱讀《使用者協議》和《隱私權政策》。點擊「確定」即表示您已閱讀並同意上述條款。", "Welcome! Before you start, please read the Terms of Service and the Privacy Policy. By tapping OK you confirm that you have read and agree to them."),
 (10015, "", "用户协议", "使用者協議", "Terms of Service"),
 (10016, "", "本协议是您与游戏运营方之间关于使用本游戏服务的约定。请您遵守法律法规和游戏规则，妥善保管账号信息，不得利用外挂、漏洞或其他不正当手段影响游戏公平。运营方可能根据服务需要更新本协议，更新后的协议将在游戏内公布。完整条款见[url=https://example.com/terms]用户协议网页[/url]。", "本協議是您與遊戲營運方之間關於使用本遊戲服務的約定。請您遵守法律法規和遊戲規則，妥善保管帳號資訊，不得利用外掛、漏洞或其他不正當手段影響遊戲公平。營運方可能依服務需要更新本協議，更新後的協議將於遊戲內公布。完整條款見[url=https://example.com/terms]使用者協議網頁[/url]。", "These terms are the agreement between you and the game's operator for the use of the game. Please follow the law and the game rules, keep your account details safe, and do not use cheats, exploits or other unfair means. The operator may update these terms; updated terms are announced in the game. The full terms are on [url=https://example.com/terms]the terms page[/url]."),
 (10017, "", "隐私政策", "隱私權政策", "Privacy Policy"),
 (10018, "", "为向您提供游戏服务，我们会收集设备型号、系统版本、网络状态等必要信息，用于版本更新、故障排查和安全防护。未经您的同意，我们不会向第三方提供您的个人信息。您可以随时联系客服查询或删除您的信息。详情见[url=https://example.com/privacy]隐私政策网页[/url]。", "為向您提供遊戲服務，我們會收集裝置型號、系統版本、網路狀態等必要資訊，用於版本更新、故障排查和安全防護。未經您的同意，我們不會向第三方提供您的個人資訊。您可以隨時聯絡客服查詢或刪除您的資訊。詳情見[url=https://example.com/privacy]隱私權政策網頁[/url]。", "To run the game we collect the information it needs, such as the device model, system version and network state, for updates, troubleshooting and security. We do not share your personal information with third parties without your consent. You can contact support at any time to view or delete your information. Details are on [url=https://example.com/privacy]the privacy page[/url]."),
 (10019, "", "温馨提示", "溫馨提示", "Before You Go"),
 (10020, "", "您需要同意《用户协议》和《隐私政策》才能进入游戏。确定不同意并退出吗？", "您需要同意《使用者協議》和《隱私權政策》才能進入遊戲。確定不同意並退出嗎？", "You need to accept the Terms of Service and the Privacy Policy to play. Decline and quit?"),
 (68200, "", "{0}年{1}月{2}日", "{0}年{1}月{2}日", "{0}-{1}-{2}"),
 (68201, "", "{0} {1}, {2}", "{0} {1}, {2}", "{0} {1}, {2}"),
]
months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
for i, m in enumerate(months):
    S.append((68202 + i, "", f"{i + 1}月", f"{i + 1}月", m))
ids = [r[0] for r in S]
assert ids == sorted(ids) and len(set(ids)) == len(ids)
write("Static/Config/StaticString.txt",
      [["ID", "ID_Transfer", "String_Simplified", "String_Traditional", "String_English"]] +
      [[str(i), t, s, tr, e] for i, t, s, tr, e in S])

write("Static/Config/MultilingualUpdateFile.txt", [
    ["LanguageType", "SystemLanguageList", "NoticePath", "UpdatePath"],
    ["Simplified", "Chinese:ChineseSimplified", "", ""],
    ["Traditional", "ChineseTraditional", "", ""],
    ["English", "English:Unknown", "", ""],
])

write("Static/Config/UIFontMap.txt", [
    ["Default", "English"],
    ["NotoSansSC|Size:24", "NotoSans|Size:22|Overflow:ShrinkContent"],
    ["NotoSansSC|Size:30|Style:Bold", "NotoSans|Size:28|Style:Bold|Overflow:ShrinkContent"],
    ["NotoSansSC|Size:20|Alignment:Left", "NotoSans|Size:18|Alignment:Left|Overflow:ResizeHeight"],
])

write("config/tbl/ServerInfo.txt", [
    ["Id", "Ip", "Port", "Des", "WebSockify"],
    ["1", "127.0.0.1", "9000#9001#9002", "Local test server", "127.0.0.1#8080"],
    ["2", "127.0.0.1", "9100", "Local backup server", ""],
])

write("config/tbl/ItemInfo.txt", [
    ["ID", "Lev", "Name", "Icon", "Price"],
    ["1001", "1", "Bronze Sword", "icon_sword_1", "100"],
    ["1001", "2", "Bronze Sword +1", "icon_sword_1", "150"],
    ["1001", "3", "Bronze Sword +2", "icon_sword_1", "220"],
    ["1002", "1", "Oak Shield", "icon_shield_1", "80"],
    ["1003", "1", "Healing Herb", "icon_herb", "10"],
])

# The shader registry: shader name|resource path of the asset that holds it.
write("CollectShaderFind.txt", [
    ["Korrin/Unlit|Res/Shaders/Unlit"],
    ["Hidden/Blur|Res/Shaders/Blur"],
])

config = """-- Built-in common configuration of the sample client (GF channel).
-- Server line: id-area-name-address-port[#UGC port]-state-notify URL
[Server]
1-Local-Preflight Test-127.0.0.1-9000-10-http://127.0.0.1:9000/notify
2-Local-Preflight Backup-127.0.0.1-9100#9102-8-http://127.0.0.1:9100/notify
[Agreement]
0
"""
path = os.path.join(root, "Static/Config/Config.txt")
with open(path, "wb") as f:
    f.write(b"\xff\xfe" + config.replace("\n", "\r\n").encode("utf-16-le"))
