// The best three arrangements for the chosen tracks at the chosen speed; a click applies one.
import type { Arrangement } from '../../bridge';
import { arrangementFigures, arrangementTitle } from './arrangementWords';
import type { Answer } from './scoreAnswers';

export function ArrangementSuggestions({
  answer,
  transpose,
  octaveFold,
  onApply,
}: {
  answer: Answer<Arrangement[]>;
  transpose: number;
  octaveFold: boolean;
  onApply: (arrangement: Arrangement) => void;
}) {
  return (
    <section aria-label="编排建议" className="flex flex-col gap-1.5">
      <h3 className="text-sm font-medium">编排建议</h3>
      {answer.status === 'loading' && <p className="text-xs text-muted">正在比较各种移调…</p>}
      {answer.status === 'failed' && <p className="text-xs text-danger">{answer.text}</p>}
      {answer.status === 'ready' && (
        <ul className="flex flex-col gap-1">
          {answer.value.map((arrangement) => {
            const current = arrangement.transpose === transpose && arrangement.octaveFold === octaveFold;
            return (
              <li key={`${arrangement.transpose}:${arrangement.octaveFold}`}>
                <button
                  type="button"
                  data-suggestion={`${arrangement.transpose}:${arrangement.octaveFold ? 1 : 0}`}
                  aria-pressed={current}
                  className={`flex w-full flex-col rounded-lg border px-2.5 py-1.5 text-left transition-colors ${
                    current ? 'border-accent/40 bg-accent-soft' : 'border-line hover:bg-sunken'
                  }`}
                  onClick={() => onApply(arrangement)}
                >
                  <span className="flex items-center justify-between gap-2 text-sm">
                    {arrangementTitle(arrangement)}
                    {current && <span className="text-xs text-accent">当前</span>}
                  </span>
                  <span className="text-xs text-muted">{arrangementFigures(arrangement)}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
