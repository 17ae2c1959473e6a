// Number and colour rules of the market cards.

const QUALITY_COLOURS = ['#989898', '#08A173', '#3E80B3', '#7F59B3', '#AA6433', '#B33E3E'];

/** The colour of an item's quality mark: the grade rounded and clamped to 1–6. */
export function qualityColour(grade: number): string {
  const level = Number.isFinite(grade) ? Math.min(6, Math.max(1, Math.round(grade))) : 1;
  return QUALITY_COLOURS[level - 1];
}

const thousands = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** A whole number with thousands separators; "—" when it is not a finite number. */
export function formatThousands(value: number): string {
  return Number.isFinite(value) ? thousands.format(Math.round(value)) : '—';
}
