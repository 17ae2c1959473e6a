import { Search, X } from 'lucide-react';
import { useState } from 'react';

import { cutCodePoints } from '../../logs/redact';
import { applyQuery, MAX_QUERY_CHARS } from './songList';

/** The search box: the text applies on Enter, on "搜索" and when cleared. `hidden` keeps its
 * text (which stays applied) while a view has nothing to search. */
export function SearchBox({
  placeholder,
  onApply,
  hidden = false,
}: {
  placeholder: string;
  onApply: (query: string) => void;
  hidden?: boolean;
}) {
  const [text, setText] = useState('');
  const [focused, setFocused] = useState(false);
  const apply = (value: string) => onApply(applyQuery(value));
  return (
    <div
      className={`${hidden ? 'hidden' : 'flex'} h-9 min-w-36 flex-1 items-center gap-1.5 rounded-lg border border-line bg-raised px-2.5 focus-within:border-accent`}
    >
      <Search size={15} className="shrink-0 text-faint" aria-hidden />
      <input
        type="search"
        value={text}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => setText(cutCodePoints(event.target.value, MAX_QUERY_CHARS))}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') apply(text);
        }}
        className="min-w-0 flex-1 bg-transparent text-sm text-ink outline-none placeholder:text-faint [&::-webkit-search-cancel-button]:hidden"
      />
      {text && (
        <button
          type="button"
          title="清除"
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => {
            setText('');
            apply('');
          }}
          className="grid size-6 place-items-center rounded text-faint hover:text-ink"
        >
          <X size={14} aria-hidden />
        </button>
      )}
      {(focused || text) && (
        <button
          type="button"
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => apply(text)}
          className="h-7 shrink-0 rounded-md bg-accent px-2.5 text-xs font-medium text-accent-ink"
        >
          搜索
        </button>
      )}
    </div>
  );
}
