// Small shared fixtures for the browser tests.
export const SITES = [
  { name: 'Wildlife Park', url: 'https://wildlife.example.org/', domain: 'wildlife.example.org' },
  { name: 'maths games', url: 'https://maths.example.com/', domain: 'maths.example.com' },
  { name: 'Story Time', url: 'https://stories.example.net/', domain: 'stories.example.net' },
];

export const withPin = (extra = {}) => ({ ...extra, state: { hasPin: true, sites: SITES, ...(extra.state ?? {}) }, pin: '1234' });

export function manySites(count) {
  return Array.from({ length: count }, (_, i) => ({
    name: `Site number ${i + 1}`,
    url: `https://site${i + 1}.example.org/`,
    domain: `site${i + 1}.example.org`,
  }));
}
