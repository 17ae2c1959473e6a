// The help dialog's rows: one per gesture, keys split into caps, "+" and "或".
export const HELP_SECTIONS = ['播放与保存', '工具', '编辑', '鼠标'] as const;

export interface HelpRow {
  section: (typeof HELP_SECTIONS)[number];
  keys: string[];
  text: string;
}

export const HELP_ROWS: HelpRow[] = [
  { section: '播放与保存', keys: ['空格'], text: '从播放头开始播放，再按一次停止' },
  { section: '播放与保存', keys: ['Ctrl', '+', 'S'], text: '保存曲谱' },
  { section: '工具', keys: ['B'], text: '铅笔。单击放置音符，拖动可挪位置' },
  { section: '工具', keys: ['V'], text: '选择。拖空白处框选，拖音符移动' },
  { section: '工具', keys: ['C'], text: '切片。划过音符，从落点切开' },
  { section: '编辑', keys: ['Ctrl', '+', 'Z'], text: '撤销' },
  { section: '编辑', keys: ['Ctrl', '+', 'Shift', '+', 'Z'], text: '重做' },
  { section: '编辑', keys: ['Ctrl', '+', 'A'], text: '全选' },
  { section: '编辑', keys: ['Delete', '或', 'Backspace'], text: '删除选中的音符' },
  { section: '编辑', keys: ['Ctrl', '+', 'G'], text: '把同音高、首尾相接的选中音粘成一个' },
  { section: '编辑', keys: ['←', '或', '→'], text: '选中音符按当前网格左右移动' },
  { section: '编辑', keys: ['↑', '或', '↓'], text: '选中音符上下移动一个半音' },
  { section: '编辑', keys: ['Shift', '+', '←', '或', 'Shift', '+', '→'], text: '一次移动四格' },
  { section: '编辑', keys: ['Shift', '+', '↑', '或', 'Shift', '+', '↓'], text: '一次移动一个八度' },
  { section: '鼠标', keys: ['Shift', '+', '拖动'], text: '铅笔下拉出音符长度；拖已有音符则复制' },
  { section: '鼠标', keys: ['拖右边缘'], text: '改变音符长度' },
  { section: '鼠标', keys: ['拖选区手柄'], text: '按比例拉长或缩短选中的音符' },
  { section: '鼠标', keys: ['右键'], text: '在卷帘上擦除经过的音符' },
  { section: '鼠标', keys: ['Ctrl', '+', '拖动'], text: '框选。切片工具下除外' },
  { section: '鼠标', keys: ['Shift', '+', '框选'], text: '在已有选择上追加' },
  { section: '鼠标', keys: ['中键拖动'], text: '平移卷帘' },
  { section: '鼠标', keys: ['滚轮'], text: '上下滚动。触控板可同时左右滚动' },
  { section: '鼠标', keys: ['Shift', '+', '滚轮'], text: '左右滚动' },
  { section: '鼠标', keys: ['Ctrl', '+', '滚轮'], text: '横向缩放' },
  { section: '鼠标', keys: ['Alt', '+', '滚轮'], text: '纵向缩放。在左侧琴键上滚动也同样' },
  { section: '鼠标', keys: ['Ctrl', '+', '右键拖动'], text: '框住一段音高并缩放到这个范围，框回同一音则还原' },
  { section: '鼠标', keys: ['Alt'], text: '按住时暂时关闭吸附' },
  { section: '鼠标', keys: ['点击节拍尺'], text: '把播放头移到该位置' },
  { section: '鼠标', keys: ['点击琴键'], text: '按住试听该音' },
];
