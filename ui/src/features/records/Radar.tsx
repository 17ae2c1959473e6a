// The five-axis ability radar: four rings, the first axis up, the others clockwise.
import { radarShare } from './numbers';

const SIZE = 240;
const CENTRE = SIZE / 2;
const RADIUS = 78;

function point(index: number, count: number, share: number): [number, number] {
  const angle = -Math.PI / 2 + (index * 2 * Math.PI) / count;
  const r = (RADIUS * share) / 100;
  return [CENTRE + r * Math.cos(angle), CENTRE + r * Math.sin(angle)];
}

const polygon = (points: Array<[number, number]>) =>
  points.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(' ');

export function Radar({
  axes,
  values,
}: {
  axes: ReadonlyArray<readonly [string, string]>;
  values: Record<string, unknown>;
}) {
  const count = axes.length;
  const shares = axes.map(([key]) => radarShare(key, values[key]));
  return (
    <svg viewBox={`0 0 ${SIZE} ${SIZE}`} className="w-full max-w-[260px]" role="img" aria-label="能力雷达">
      {[25, 50, 75, 100].map((ring) => (
        <polygon
          key={ring}
          points={polygon(axes.map((_, i) => point(i, count, ring)))}
          fill="none"
          stroke="var(--line)"
        />
      ))}
      {axes.map(([key], i) => {
        const [x, y] = point(i, count, 100);
        return <line key={key} x1={CENTRE} y1={CENTRE} x2={x} y2={y} stroke="var(--line)" />;
      })}
      <polygon
        points={polygon(shares.map((share, i) => point(i, count, share)))}
        fill="var(--accent-soft)"
        stroke="var(--accent)"
        strokeWidth={2}
      />
      {axes.map(([key, label], i) => {
        const [x, y] = point(i, count, 128);
        const raw = values[key];
        const shown = raw === undefined || raw === null || String(raw).trim() === '' ? '—' : String(raw);
        return (
          <text key={key} x={x} y={y} textAnchor="middle" dominantBaseline="middle" className="fill-muted text-[10px]">
            <tspan x={x} dy="-0.4em">
              {label}
            </tspan>
            <tspan x={x} dy="1.2em" className="fill-ink font-semibold">
              {shown}
            </tspan>
          </text>
        );
      })}
    </svg>
  );
}
