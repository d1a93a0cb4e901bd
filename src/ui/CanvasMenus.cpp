/*
 * Holds the canvas menus as flat tables of rows and turns them into nested items of a cPopupMenu6.
 * A row gives its depth, caption, key and flags; addMenuRows walks a table in order and hangs each
 * row under the latest row one level up, returning the index of the first item so that another
 * table can be hung below it. The add functions place single tables, and addCommonCanvasMenu and
 * buildTextPictureMenu chain them into whole menus, where the order of calls is the order in which
 * items are added. An index of 0 or an empty string means failure.
 */
#include "ui/CanvasMenus.h"

#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"

namespace Modmenus {

namespace {
// clang-format off
const MenuRow pictureCommandRows[] = {
    {1, "图片透明度", "图片透明度"},
    {1, "图片背景透明度", "相框背景透明度"},
    {1, "图片与背景融合", "图片与背景融合"},
    {1, "取消图片叠加", "取消叠加"},
    {1, "取消图片颜色操作", "取消颜色操作"},
    {1, "-", ""},
    {1, "控制点大小(半径)", "图片控制点大小"},
    {1, "控制点颜色", "图片控制点颜色"},
    {1, "控制点透明度", "图片控制点透明度"},
    {1, "图片叠加", "图片叠加叠减"},
    {2, "叠加图片", "叠加图片"},
    {2, "叠加图块", "叠加图块"},
    {2, "-", ""},
    {2, "填块随机颜色", "填块随机颜色"},
    {2, "填块指定颜色", "填块指定颜色"},
    {2, "填块指定颜色透明", "填块指定颜色透明"},
};

// The level 1 row comes first and becomes the parent of the four level 2 rows after it.
const MenuRow textAttributeRows[] = {
    {1, "文本属性", "文本属性"},
    {2, "文本字体", "书页文本字体"},
    {2, "文字颜色", "书页文字颜色"},
    {2, "文字行间距", "书页文字行间距"},
    {2, "文字列间距", "书页文字列间距"},
};
// Captions carry extras such as "(+)" that the keys leave out, so a caption can change while its
// key stays.
const MenuRow canvasZoomRows[] = {
    {1, "缩放", "缩放"},
    {2, "放大(+)", "放大"},
    {2, "缩小(-)", "缩小"},
};
// A table of one row, because addCommonCanvasMenu needs this item's index as the parent for the
// fit row, the picture commands and the colour operations.
const MenuRow canvasPictureRows[] = {
    {1, "文本图片", "图片显示"},
};
// Level 1 counts from the parent handed to addMenuRows, so this row lands below "文本图片" and not at
// the top.
const MenuRow canvasFitRows[] = {
    {1, "图片适合窗口", "图片适合窗口", RowChecked},
};
// Caption and key can differ in wording: "远景方式拖动" has the key "透视方式拖动".
const MenuRow canvasDragRows[] = {
    {1, "图片拖动方式", "图片拖动方式"},
    {2, "平行方式拖动", "平行方式拖动"},
    {2, "远景方式拖动", "透视方式拖动"},
    {2, "无拖动", "无拖动"},
};
// Several level 1 rows in one table: each takes over as parent for the level 2 rows after it, so
// "载入布局配置" goes under "窗面管理" and not under "窗口控制". Moving a level 1 row therefore moves the rows
// that follow it to another submenu.
const MenuRow canvasWindowRows[] = {
    {1, "窗口控制", "窗口控制"},
    {2, "本窗口总在最前面", "本窗口总在最前面"},
    {2, "改变窗口样式(u)", "改变窗口样式"},
    {1, "设置图片过滤参数", "设置图片过滤参数", RowHighlight},
    {1, "窗面管理", "窗面管理"},
    {2, "载入布局配置", "载入布局配置"},
    {2, "保存布局配置", "保存布局配置"},
    {2, "-", ""},
    {2, "图片保存为jpg文件", "jpg文件"},
    {2, "图片保存为png文件", "png文件"},
    {2, "svg文件", "svg文件"},
    {1, "退出", "退出"},
};

// The ten level 3 rows at the end belong to "控制参数", so a new level 2 row put among them would take
// over the rest. The control point captions are the same as in the picture commands; only the
// keys, "装饰物控制点颜色" against "图片控制点颜色", tell the two apart.
const MenuRow decorationRows[] = {
    {1, "装饰图片", "图片标签"},
    {2, "添加图片装饰", "添加图片装饰"},
    {2, "添加图块装饰", "添加图块装饰"},
    {2, "装饰物透明度", "装饰物透明度"},
    {2, "装饰物显示比率", "装饰物显示比率"},
    {2, "装饰物倾斜角度", "装饰物倾斜角度"},
    {2, "-", ""},
    {2, "所选装饰至顶层", "所选装饰至顶层"},
    {2, "所选装饰至底层", "所选装饰至底层"},
    {2, "所选装饰至上一层", "所选装饰至上一层"},
    {2, "所选装饰至下一层", "所选装饰至下一层"},
    {2, "控制参数", "装饰物控制参数"},
    {3, "是否显示装饰图片", "是否显示装饰图"},
    {3, "装饰物滚动与否", "装饰物滚动与否"},
    {3, "装饰物与图片换层", "装饰物与图片换层"},
    {3, "装饰物重定位", "装饰物重定位"},
    {3, "删除所选装饰", "删除所选装饰"},
    {3, "删除所有装饰图片", "删除所有装饰图片"},
    {3, "-", ""},
    {3, "控制点大小(半径)", "装饰物控制点大小"},
    {3, "控制点颜色", "装饰物控制点颜色"},
    {3, "控制点透明度", "装饰物控制点透明度"},
};
// isWindowTextBoxKey spells out three of these keys, those for adding a text and for moving the
// chosen box to the top or bottom layer; a key changed here has to change there too.
const MenuRow textBoxRows[] = {
    {1, "图片文字", "图片文字"},
    {2, "添加新文字", "添加文字"},
    {2, "修改现行文字", "修改现行文字"},
    {2, "文字放大缩小", "文字放大缩小"},
    {2, "文字字体", "文字字体"},
    {2, "文字颜色", "文字颜色"},
    {2, "文字底色", "文字底色"},
    {2, "底色透明度", "底色透明度"},
    {2, "边框颜色", "文字边框颜色"},
    {2, "边框宽度", "文字边框宽度"},
    {2, "文字是否竖排", "文字是否竖排"},
    {2, "文字是否居中", "文字是否居中"},
    {2, "是否随图滚动", "是否随图滚动"},
    {2, "文字框倾斜角度", "文字框倾斜角度"},
    {2, "文字行间距", "文字行间距"},
    {2, "文字列间距", "文字列间距"},
    {2, "文字加阴影", "文字加阴影"},
    {2, "文字艺术化", "文字艺术化"},
    {2, "-", ""},
    {2, "所选文字盒至顶层", "所选文字盒至顶层"},
    {2, "所选文字盒至底层", "所选文字盒至底层"},
};
// The random variants have "(随机)" in the caption but plain "随机" at the end of the key. The rows
// from "边框宽度" on are level 3 and hang under "边框设置".
const MenuRow backgroundRows[] = {
    {1, "背景", "背景"},
    {2, "背景图片自动调整", "背景图片自动调整"},
    {2, "背景透明度", "背景透明度"},
    {2, "黑色背景", "黑色背景"},
    {2, "彩色背景", "彩色背景"},
    {2, "暂变色背景", "暂变色背景"},
    {2, "暂变色背景(随机)", "暂变色背景随机"},
    {2, "暂变色圆背景", "暂变色圆背景"},
    {2, "暂变色圆背景(随机)", "暂变色圆背景随机"},
    {2, "图片背景", "背景图片"},
    {2, "图片背景(随机)", "背景图片随机"},
    {2, "图块背景", "背景图块"},
    {2, "图块背景(随机)", "背景图块随机"},
    {2, "暂变色条块背景", "暂变色条块背景"},
    {2, "暂变色条块背景(随机)", "暂变色条块背景随机"},
    {2, "暂变色斜纹背景", "暂变色斜纹背景"},
    {2, "暂变色斜纹背景(随机)", "暂变色斜纹背景随机"},
    {2, "边框设置", "背景边框设置"},
    {3, "边框宽度", "背景边框宽度"},
    {3, "图块边框", "背景边框图块"},
    {3, "图块边框(随机)", "背景边框图块随机"},
    {3, "图片边框", "背景边框图片"},
    {3, "图片边框(随机)", "背景边框图片随机"},
    {3, "彩色边框", "背景边框彩色"},
    {3, "暂变色边框", "暂变色边框"},
    {3, "暂变色边框(随机)", "暂变色边框随机"},
    {3, "暂变色斜纹边框", "暂变色斜纹边框"},
    {3, "暂变色斜纹边框(随机)", "暂变色斜纹边框随机"},
};
// The one table that goes down to level 4. After the four fill rows under "曲线填充方式", the level 3
// row "样条曲线设计" returns to "曲线相框", whose index is still remembered for level 2, and "相框背景" then
// returns to "相框".
const MenuRow frameRows[] = {
    {1, "相框", "相框"},
    {2, "无相框", "无相框"},
    {2, "无相框背景", "无相框背景"},
    {2, "相框透明度", "相框透明度"},
    {2, "是否加阴影", "相框是否加阴影"},
    {2, "相框宽度", "相框宽度"},
    {2, "彩色相框", "相框颜色"},
    {2, "暂变色相框", "暂变色相框"},
    {2, "暂变色斜纹相框", "暂变色斜纹相框"},
    {2, "暂变色条相框", "暂变色条相框"},
    {2, "彩色线性相框", "彩色线性相框"},
    {2, "彩色圆线相框", "彩色圆线相框"},
    {2, "图片相框", "相框图片"},
    {2, "图块相框", "相框图块"},
    {2, "随机相框", "随机相框"},
    {3, "图块随机相框", "图块随机相框"},
    {3, "图片随机相框", "图片随机相框"},
    {3, "暂变色随机相框", "暂变色随机相框"},
    {3, "暂变色斜纹随机相框", "暂变色斜纹随机相框"},
    {3, "暂变色条随机相框", "暂变色条随机相框"},
    {3, "彩色随机相框", "彩色随机相框"},
    {2, "曲线相框", "曲线相框"},
    {3, "圆", "曲线相框_圆"},
    {3, "椭圆", "曲线相框_椭圆"},
    {3, "样条曲线", "曲线相框_样条"},
    {3, "五角星", "曲线相框_五角星"},
    {3, "多边形-1", "曲线相框_多边形1"},
    {3, "多边形-2", "曲线相框_多边形2"},
    {3, "多边形-3", "曲线相框_多边形3"},
    {3, "多边形-4", "曲线相框_多边形4"},
    {3, "多边形-5", "曲线相框_多边形5"},
    {3, "-", ""},
    {3, "曲线填充方式", "曲线填充方式"},
    {4, "彩色", "曲线填充彩色"},
    {4, "图块", "曲线填充图块"},
    {4, "暂变色", "曲线填充暂变色"},
    {4, "其他", "曲线填充其他"},
    {3, "样条曲线设计", "样条曲线设计"},
    {2, "相框背景", "相框背景"},
    {3, "背景透明度", "相框背景透明度"},
    {3, "背景图片", "相框背景图片"},
    {3, "背景图块", "相框背景图块"},
    {3, "背景彩色", "相框背景彩色"},
    {3, "背景暂变色", "相框背景暂变色"},
    {3, "背景暂变色(随机)", "相框背景暂变色随机"},
    {3, "背景暂变色条纹", "相框背景暂变色条纹"},
    {3, "背景暂变色条纹(随机)", "相框背景暂变色条纹随机"},
    {3, "背景暂变色圆", "相框暂变色圆背景"},
    {3, "背景暂变色圆(随机)", "相框暂变色圆背景随机"},
    {3, "背景暂变色条块", "相框背景暂变色条块"},
    {3, "背景暂变色条块(随机)", "相框背景暂变色条块随机"},
    {2, "-", ""},
    {2, "相框是否固定", "相框是否固定"},
};
// The first row matters beyond this table: its index is what addColorOpMenu returns, and
// addColorOpMenus hangs three further tables below it, after the four groups listed here.
const MenuRow colorOpRows[] = {
    {1, "图片颜色操作", "图片颜色操作"},
    {2, "单色", "单色"},
    {3, "单色为红色", "单色为红色"},
    {3, "单色为绿色", "单色为绿色"},
    {3, "单色为蓝色", "单色为蓝色"},
    {3, "单色为灰色", "单色为灰色"},
    {3, "红色为随机", "红色为随机"},
    {3, "绿色为随机", "绿色为随机"},
    {3, "蓝色为随机", "蓝色为随机"},
    {3, "红色步变", "红色步变"},
    {3, "绿色步变", "绿色步变"},
    {3, "蓝色步变", "蓝色步变"},
    {2, "反色", "反色"},
    {3, "图片全反色", "图片全反色"},
    {3, "图片红反色", "图片红反色"},
    {3, "图片绿反色", "图片绿反色"},
    {3, "图片蓝反色", "图片蓝反色"},
    {2, "双色", "双色"},
    {3, "双色去红色", "双色去红色"},
    {3, "双色去绿色", "双色去绿色"},
    {3, "双色去蓝色", "双色去蓝色"},
    {3, "双色减红色", "双色减红色"},
    {3, "双色减绿色", "双色减绿色"},
    {3, "双色减蓝色", "双色减蓝色"},
    {3, "双色加红色", "双色加红色"},
    {3, "双色加绿色", "双色加绿色"},
    {3, "双色加蓝色", "双色加蓝色"},
    {2, "中空与中色", "中空与中色"},
    {3, "点型挖空", "点型挖空"},
    {3, "线型挖空", "线型挖空"},
    {3, "点型中色为红", "点型中色为红"},
    {3, "点型中色为绿", "点型中色为绿"},
    {3, "点型中色为蓝", "点型中色为蓝"},
    {3, "点型中色为灰", "点型中色为灰"},
    {3, "点型中色为任意红", "点型中色为任意红"},
    {3, "点型中色为任意绿", "点型中色为任意绿"},
    {3, "点型中色为任意蓝", "点型中色为任意蓝"},
    {3, "线型中色为红", "线型中色为红"},
    {3, "线型中色为绿", "线型中色为绿"},
    {3, "线型中色为蓝", "线型中色为蓝"},
    {3, "线型中色为灰", "线型中色为灰"},
    {3, "线型中色为任意红", "线型中色为任意红"},
    {3, "线型中色为任意绿", "线型中色为任意绿"},
    {3, "线型中色为任意蓝", "线型中色为任意蓝"},
};
// The title row is level 1 here but becomes a child of "图片颜色操作" when added through
// addColorOpMenus, and its own rows move one level deeper with it. Its key says "其他颜色处理1" where
// the caption says "传统颜色处理1".
const MenuRow classicColor1Rows[] = {
    {1, "传统颜色处理1", "其他颜色处理1"},
    {2, "铅笔画", "铅笔画"},
    {2, "木雕", "木雕"},
    {2, "浮雕", "浮雕"},
    {2, "浮雕2", "classical_MakeEmboss"},
    {2, "油画", "油画"},
    {2, "-", ""},
    {2, "灰色", "classical_MakeGrayScale"},
    {2, "反转", "classical_MakeImageInverse"},
    {2, "单色", "classical_Monochrome"},
    {2, "模糊", "classical_DynamicBlur"},
    {2, "火焰", "classical_Flame"},
    {2, "冻结", "classical_Freeze"},
    {2, "棕色", "classical_Brown"},
    {2, "|水彩", "classical_Aqua"},
    {2, "夜阴影", "classical_NightShade"},
    {2, "紫染色", "classical_PurpleStain"},
    {2, "鬼影", "classical_Spooky"},
    {2, "心理", "classical_Psycho"},
    {2, "锐化", "classical_Sharpen"},
    {2, "交换颜色", "classical_ExchangeRGB"},
    {2, "倒转", "classical_FastRot"},
    {2, "扫描线", "classical_ScanLines"},
    {2, "加亮", "classical_Brightness"},
    {2, "滤出颜色", "classical_FilterOutColors"},
    {2, "颜色纠正", "classical_颜色纠正"},
};
// The numbered effects use two digits in the key and not in the caption: "特效1" goes with
// "picColorOP_Effect01", so the key cannot be built from the caption.
const MenuRow classicColor2Rows[] = {
    {1, "传统颜色处理2", "其他颜色处理2"},
    {2, "特效", "特效颜色处理1"},
    {3, "特效1", "picColorOP_Effect01"},
    {3, "特效2", "picColorOP_Effect02"},
    {3, "特效3", "picColorOP_Effect03"},
    {3, "特效4", "picColorOP_Effect04"},
    {3, "特效5", "picColorOP_Effect05"},
    {3, "特效6", "picColorOP_Effect06"},
    {3, "特效7", "picColorOP_Effect07"},
    {3, "特效8", "picColorOP_Effect08"},
    {3, "特效9", "picColorOP_Effect09"},
    {3, "特效10", "picColorOP_Effect10"},
    {3, "特效11", "picColorOP_Effect11"},
    {3, "特效12", "picColorOP_Effect12"},
    {2, "虚幻", "picColorOP_UnReal"},
    {2, "黄色", "picColorOP_Yellow"},
    {2, "液体", "picColorOP_Liquid"},
    {2, "雾蒙蒙", "picColorOP_Fog"},
    {2, "添加杂色", "picColorOP_AddNoise"},
    {2, "边缘增强", "picColorOP_EdgeEnhance"},
    {2, "木炭", "picColorOP_Charcoal"},
    {2, "最佳黑白", "picColorOP_NearestColorBW"},
    {2, "缓解", "picColorOP_Relief"},
    {2, "漫射", "picColorOP_Diffuse"},
    {2, "雕刻", "picColorOP_Engrave"},
    {2, "|浮饰_蓝", "picColorOP_EmbossHB"},
    {2, "浮饰_绿", "picColorOP_EmbossHG"},
    {2, "浮饰_红", "picColorOP_EmbossHR"},
    {2, "浮饰", "picColorOP_Emboss"},
    {2, "去色", "picColorOP_KillComp"},
    {2, "有序抖动", "picColorOP_OrderedDither"},
    {2, "弗洛伊德", "picColorOP_FloydSteinberg"},
    {2, "轮廓", "picColorOP_Contour"},
    {2, "暗月", "picColorOP_DarkMoon"},
    {2, "全食", "picColorOP_TotalEclipse"},
    {2, "紫色雨", "picColorOP_PurpleRain"},
    {2, "增色", "picColorOP_BrightenPic"},
    {2, "马赛克", "picColorOP_Mozaic2"},
};
// The caption "替换颜色" has the key "恐怖色"; look rows up by key, since the caption gives no hint of
// it.
const MenuRow otherColorRows[] = {
    {1, "其他颜色处理", "其他颜色处理"},
    {2, "图片透色", "图片透色"},
    {2, "替换颜色", "恐怖色"},
    {2, "中十透明", "中十透明"},
    {2, "水平翻转", "水平翻转"},
    {2, "垂直翻转", "垂直翻转"},
    {2, "中和", "中和"},
    {2, "柔化", "柔化"},
    {2, "颜色交换", "颜色交换"},
    {2, "影子", "影子"},
    {2, "添加小圆点", "添加小圆点"},
    {2, "添加光晕", "添加光晕"},
    {2, "添加菊花", "添加菊花"},
    {2, "自创随机变换", "自创随机变换"},
    {2, "-", ""},
    {2, "图片屏蔽颜色", "图片屏蔽颜色"},
    {2, "图片增加颜色", "图片增加颜色"},
    {2, "图片减少颜色", "图片减少颜色"},
    {2, "图片颜色百分比", "图片颜色百分比"},
};
// Most keys start with "场景类型_", but a few do not, such as "cairo_picActivePicShinkV", so the
// prefix alone does not identify a scene row. "-区域参数" has a caption but an empty key, like the
// plain "-" rows.
const MenuRow sceneRows[] = {
    {1, "动态场景类型", "动态场景类型"},
    {2, "无动态场景", "场景类型_无动态场景"},
    {2, "无图片特效", "场景类型_图片静止"},
    {2, "随机图片特效", "场景类型_随机图片特效"},
    {2, "-", ""},
    {2, "装饰图滚动", "场景类型_装饰图滚动"},
    {2, "动态图片", "场景类型_枫树落叶"},
    {2, "星光四射", "场景类型_星光四射"},
    {2, "光芒万丈", "场景类型_光芒万丈"},
    {2, "图片活动类型", "场景类型_图片活动类型"},
    {3, "图片飘动", "场景类型_图片飘逸"},
    {3, "图片抖动", "场景类型_图片抖动"},
    {3, "图片晃动", "场景类型_图片晃动"},
    {3, "图片水动", "场景类型_图片水动"},
    {3, "图片扭动(纵向)1", "场景类型_图片扭动v1"},
    {3, "图片扭动(纵向)2", "场景类型_图片扭动v2"},
    {3, "图片扭动(横向)1", "场景类型_图片扭动h1"},
    {3, "图片扭动(横向)2", "场景类型_图片扭动h2"},
    {3, "图片生动1", "场景类型_图片扭动hv1"},
    {3, "图片生动2", "场景类型_图片扭动hv2"},
    {3, "图片生动3", "场景类型_图片扭动hv3"},
    {3, "图片生动4", "场景类型_图片扭动Parthv1"},
    {3, "图片生动5", "场景类型_图片扭动Parthv2"},
    {3, "图片滚动(纵向)1", "场景类型_图片扭动Circlev"},
    {3, "图片滚动(纵向)2", "场景类型_图片扭动Circlev2"},
    {3, "图片滚动(横向)1", "场景类型_图片扭动Circleh"},
    {3, "图片滚动(横向)2", "场景类型_图片扭动Circleh2"},
    {3, "图片垂直伸缩", "cairo_picActivePicShinkV"},
    {3, "图片水平伸缩", "cairo_picActivePicShinkH"},
    {3, "图片加星星", "场景类型_图片加星星"},
    {3, "|图片波动(全向)", "场景类型_图片波动4d"},
    {3, "图片波动(上下)", "场景类型_图片波动td"},
    {3, "图片波动(左右)", "场景类型_图片波动lr"},
    {3, "图片缩放", "场景类型_图片缩放"},
    {3, "图片伸缩", "场景类型_图片伸缩"},
    {3, "图片倾斜", "场景类型_图片倾斜"},
    {3, "图片骚动", "cairo_picActivePicShinkHV"},
    {3, "图片摆动1", "场景类型_图片摆动1"},
    {3, "图片摆动2", "场景类型_图片摆动2"},
    {3, "图片加窗帘", "场景类型_图片加窗帘"},
    {3, "图片加剪裁", "场景类型_图片加剪裁"},
    {3, "图片隐入隐出", "场景类型_隐入隐出"},
    {3, "背景隐入隐出", "场景类型_背景隐入隐出"},
    {3, "装饰隐入隐出", "场景类型_装饰隐入隐出"},
    {3, "图片块移动", "场景类型_图片块移动"},
    {3, "图片水平移动", "场景类型_图片水平移动"},
    {3, "图片垂直移动", "场景类型_图片垂直移动"},
    {3, "图片块填充", "场景类型_图片块填充"},
    {3, "图片水平线填充", "场景类型_图片水平线填充"},
    {3, "图片垂直线填充", "场景类型_图片垂直线填充"},
    {2, "雨雪", "场景类型_雨雪"},
    {3, "下雨", "场景类型_下雨"},
    {3, "彩色雨", "场景类型_彩色雨"},
    {3, "下雪", "场景类型_下雪"},
    {3, "彩色雪", "场景类型_彩色雪"},
    {3, "刮风(雨)", "场景类型_刮风"},
    {3, "刮风彩色雨", "场景类型_刮风彩色雨"},
    {2, "参数", "参数"},
    {3, "缺省颜色", "场景类型_缺省颜色"},
    {3, "-区域参数", ""},
    {3, "全窗口内", "场景类型_全窗口内"},
    {3, "图片区内", "场景类型_图片区内"},
    {3, "只在背景上", "场景类型_只在背景上"},
};
// clang-format on
}  // namespace

// Adds the rows in table order and returns the index of the first item, or 0 for a null menu, an
// empty table or a failed item. After a failure the items added before it stay in the menu;
// nothing is rolled back here. For rows of levels 1, 2, 3, 2 the third hangs under the second, and
// the fourth under the first again.
int addMenuRows(cPopupMenu6* menu, int parent, MenuRows rows)
{
    if (!menu)
        return 0;
    // The last item added at each level: the parent of the rows one level deeper.
    int last[8] = {parent, 0, 0, 0, 0, 0, 0, 0};
    int first = 0;
    for (const MenuRow& r : rows) {
        // The clamp to 1-7 keeps both last[level - 1] and last[level] inside the eight entries. A
        // table must go deeper by one level at a time: a skipped level would find 0 or the index
        // of an older branch as its parent.
        const int level = qBound(1, r.level, 7);
        // The tables hold byte strings, read here as UTF-8.
        const int index = menu->addItem(QString::fromUtf8(r.caption), QString(), r.data, last[level - 1], -1,
                                        (r.flags & RowChecked) != 0, true, QString::fromUtf8(r.key));
        if (index <= 0)
            return 0;
        if ((r.flags & RowHighlight) && !menu->setItemTextColor(index, menuHighlightColor))
            return 0;
        // Deeper entries are not cleared, which does no harm as long as the next deeper row
        // follows a row of the level between, since that one overwrites the old index.
        last[level] = index;
        // Only the first row sets the result. In a table with several level 1 rows the later ones
        // cannot be reached through the return value.
        if (!first)
            first = index;
    }
    return first;
}

// This and the eight functions after it hand out the tables themselves, for callers that want the
// rows without adding them to a menu.
MenuRows decorationMenuRows()
{
    return decorationRows;
}
MenuRows textBoxMenuRows()
{
    return textBoxRows;
}
MenuRows backgroundMenuRows()
{
    return backgroundRows;
}
MenuRows frameMenuRows()
{
    return frameRows;
}
MenuRows colorOpMenuRows()
{
    return colorOpRows;
}
MenuRows classicColorMenu1Rows()
{
    return classicColor1Rows;
}
MenuRows classicColorMenu2Rows()
{
    return classicColor2Rows;
}
MenuRows otherColorMenuRows()
{
    return otherColorRows;
}
MenuRows sceneMenuRows()
{
    return sceneRows;
}

int addPictureCommandMenu(cPopupMenu6* menu, int parent)
{
    // These rows start at level 1 and would land at the top of the menu with a parent of 0, so a
    // missing parent is refused, unlike in the colour menus below.
    return parent > 0 ? addMenuRows(menu, parent, pictureCommandRows) : 0;
}
int addDecorationMenu(cPopupMenu6* menu)
{
    return addMenuRows(menu, 0, decorationRows);
}
int addTextBoxMenu(cPopupMenu6* menu)
{
    return addMenuRows(menu, 0, textBoxRows);
}
int addBackgroundMenu(cPopupMenu6* menu)
{
    return addMenuRows(menu, 0, backgroundRows);
}
int addFrameMenu(cPopupMenu6* menu)
{
    return addMenuRows(menu, 0, frameRows);
}

int addColorOpMenu(cPopupMenu6* menu, int parent)
{
    return addMenuRows(menu, parent, colorOpRows);
}
int addClassicColorMenu1(cPopupMenu6* menu, int parent)
{
    return addMenuRows(menu, parent, classicColor1Rows);
}
int addClassicColorMenu2(cPopupMenu6* menu, int parent)
{
    return addMenuRows(menu, parent, classicColor2Rows);
}
int addOtherColorMenu(cPopupMenu6* menu, int parent)
{
    return addMenuRows(menu, parent, otherColorRows);
}

// Hangs the two classic tables and the other colour table under the item of the colour operations.
// Without that item they are skipped, as a parent of 0 would put them at the top. Their own
// results are not looked at, so the return value speaks only for the first table.
int addColorOpMenus(cPopupMenu6* menu, int parent)
{
    const int top = addColorOpMenu(menu, parent);
    if (top > 0) {
        addClassicColorMenu1(menu, top);
        addClassicColorMenu2(menu, top);
        addOtherColorMenu(menu, top);
    }
    return top;
}

int addSceneMenu(cPopupMenu6* menu)
{
    return addMenuRows(menu, 0, sceneRows);
}

bool addTextAttributeMenu(cPopupMenu6* menu)
{
    // The index is reduced to success or failure, since nothing is hung below this menu by its
    // caller.
    return addMenuRows(menu, 0, textAttributeRows) > 0;
}

// Appends to whatever the menu already holds and stores it under setName. The zoom, picture, drag
// and window rows are required: if one of them fails, the result is empty and the set is not
// stored. The colour, background, frame, decoration, scene and text box menus are added without a
// check, so a failure there leaves the menu shorter but still stored.
QString addCommonCanvasMenu(cPopupMenu6* menu, const QString& setName)
{
    if (!menu || !addMenuRows(menu, 0, canvasZoomRows))
        return QString();
    const int picture = addMenuRows(menu, 0, canvasPictureRows);
    // The left-to-right order counts: the checked fit row comes first under the picture item, then
    // the commands, and the colour operations follow in the next step.
    if (!picture || !addMenuRows(menu, picture, canvasFitRows) || !addPictureCommandMenu(menu, picture))
        return QString();
    addColorOpMenus(menu, picture);
    if (!addMenuRows(menu, 0, canvasDragRows))
        return QString();
    addBackgroundMenu(menu);
    addFrameMenu(menu);
    addDecorationMenu(menu);
    addSceneMenu(menu);
    addTextBoxMenu(menu);
    // Storing comes last so that the set holds all the rows added before it.
    if (!addMenuRows(menu, 0, canvasWindowRows) || !menu->storeMenuSet(setName))
        return QString();
    return setName;
}

// Clears the menu before building, so it can be called again without doubling items; the text
// attributes then come ahead of the common rows. A failure after the clearing leaves the menu
// partly filled, with an empty string as the result.
QString buildTextPictureMenu(cPopupMenu6* menu, const QString& setName)
{
    if (!menu)
        return QString();
    menu->clearMenu();
    if (!addTextAttributeMenu(menu))
        return QString();
    return addCommonCanvasMenu(menu, setName);
}

// Compares keys, not captions: the row shown as "添加新文字" matches through its key "添加文字".
bool isWindowTextBoxKey(const QString& key)
{
    return key == QStringLiteral("添加文字") || key == QStringLiteral("所选文字盒至顶层") ||
           key == QStringLiteral("所选文字盒至底层");
}

}  // namespace Modmenus
