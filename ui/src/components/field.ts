// The look of every text field: sunk into its card or dialog, the accent border while typing.
export const FIELD =
  'rounded-lg border border-line bg-surface px-3 text-sm text-ink outline-none placeholder:text-faint focus:border-accent';
