// The editor's footer line: notes, selection, title and save state.

export interface FooterFacts {
  noteCount: number;
  selectedCount: number;
  title: string;
  isSaving: boolean;
  isChanged: boolean;
  isStored: boolean;
  savedAtMs: number | null;
}

/** When a save happened: "H:MM" today, else "M月D日 H:MM", in local time. */
export function savedTimeText(savedAtMs: number, nowMs: number): string {
  const saved = new Date(savedAtMs);
  const now = new Date(nowMs);
  const clock = `${saved.getHours()}:${String(saved.getMinutes()).padStart(2, '0')}`;
  const isToday =
    saved.getFullYear() === now.getFullYear() &&
    saved.getMonth() === now.getMonth() &&
    saved.getDate() === now.getDate();
  return isToday ? clock : `${saved.getMonth() + 1}月${saved.getDate()}日 ${clock}`;
}

export function saveStateText(facts: FooterFacts, nowMs: number): string {
  if (facts.isSaving) return '正在保存';
  if (facts.isChanged || !facts.isStored) return '未保存';
  if (facts.savedAtMs === null) return '已保存';
  return `上次保存 ${savedTimeText(facts.savedAtMs, nowMs)}`;
}

export function footerText(facts: FooterFacts, nowMs: number): string {
  const parts = [`${facts.noteCount} 个音符`];
  if (facts.selectedCount > 0) parts.push(`已选 ${facts.selectedCount}`);
  parts.push(facts.title.trim() || '未命名');
  parts.push(saveStateText(facts, nowMs));
  return parts.join(' · ');
}

/** The save button's label. */
export function saveButtonText(facts: Pick<FooterFacts, 'isSaving' | 'isChanged' | 'isStored'>): string {
  if (facts.isSaving) return '保存中…';
  return facts.isStored && !facts.isChanged ? '已保存' : '保存';
}
